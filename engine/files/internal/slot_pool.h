#pragma once
// A counting semaphore for runtime tasks. A task that is cancelled or destroyed while it waits
// holds no slot; a held slot goes back when its Permit is dropped, on any way out.

#include "core/sync.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <mutex>

namespace verify {

class SlotPool {
 public:
  explicit SlotPool(std::size_t slots) : free_(slots) {}
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  class Permit {
   public:
    Permit() = default;
    explicit Permit(SlotPool* pool) : pool_(pool) {}
    Permit(Permit&& other) noexcept : pool_(other.pool_) { other.pool_ = nullptr; }
    Permit& operator=(Permit&& other) noexcept;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit() { reset(); }
    void reset();
    [[nodiscard]] bool held() const { return pool_ != nullptr; }

   private:
    SlotPool* pool_ = nullptr;
  };

  // Waits for a free slot. Must run on a strand (every task started by rt::spawn does).
  asio::awaitable<Permit> acquire();

  [[nodiscard]] std::size_t available() const;
  [[nodiscard]] std::size_t waiting() const;

  // The process-wide pool of verification slots (2).
  static SlotPool& verification();

 private:
  void release();

  mutable std::mutex mu_;
  std::size_t free_;
  std::size_t waiting_ = 0;
  rt::Notify wake_;
};

}  // namespace verify
