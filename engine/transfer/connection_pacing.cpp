#include "engine/transfer/connection_pacing.h"

namespace download {

bool worth_another_connection(const planner::Planner& table, const PaceReading& reading) {
  if (!table.has_work_for_new_connection()) return false;
  // A few bytes soon after the answer tell little of the rate (the first piece may be what came
  // with the headers): until a new connection's start has gone by, wait for more.
  if (reading.received < kLeastRateSample && reading.elapsed < reading.new_connection) return false;
  // left / rate > new_connection, with rate = received / elapsed; in floating point, as the
  // products of bytes and nanoseconds overflow 64 bits.
  const double left = static_cast<double>(table.unclaimed_bytes());
  const double elapsed = std::chrono::duration<double>(reading.elapsed).count();
  const double start = std::chrono::duration<double>(reading.new_connection).count();
  return left * elapsed > start * static_cast<double>(reading.received);
}

std::chrono::steady_clock::duration quiet_spell(std::chrono::steady_clock::duration new_connection) {
  return new_connection / 8;
}

bool pace_check_due(const PaceTimes& times, std::chrono::steady_clock::time_point now) {
  if (now - times.last_check >= times.new_connection) return true;
  return times.first_answer_waiting && now - *times.first_answer_waiting >= quiet_spell(times.new_connection);
}

}  // namespace download
