#pragma once
// A queue's name as the windows show it: the two queues a new list starts with keep their English
// names in the list and are shown in the interface's language; every other queue's name is its
// user's, shown as written (a queue named "Music" is not the category's translated caption). UI
// thread.

#include <string>
#include <string_view>

namespace app {

[[nodiscard]] std::string shown_queue_name(std::string_view name);

}  // namespace app
