/*
 * Checks two lookups built from the queue list: stored names paired with shown names, and names
 * mapped to download ids.
 */
#include <gtest/gtest.h>

#include "scheduler/queue_names.h"

namespace {

TEST(QueueNames, PairsAndIds) {
  const std::vector<store::Queue> queues{{.name = "Main download queue", .items = {1, 2}},
                                         {.name = "Mine", .items = {3}},
                                         {.name = "Mine", .items = {4, 5}}};
  const auto pairs = scheduler::queue_name_pairs(queues, [](std::string_view name) {
    return name == "Main download queue" ? std::string("Hauptwarteschlange") : std::string(name);
  });
  // One pair per queue in list order, duplicates included.
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"Main download queue", "Hauptwarteschlange"}, {"Mine", "Mine"}, {"Mine", "Mine"}}));
  const auto ids = scheduler::name_ids_map(queues);
  EXPECT_EQ(ids.size(), 2u);
  // With two queues of one name the later wins: 4 and 5 replace 3.
  EXPECT_EQ(ids.at("Mine"), (std::vector<std::uint64_t>{4, 5}));
}

}  // namespace
