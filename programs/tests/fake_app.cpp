// Stands in for zarodownload beside the launcher in tests: prints its arguments as one JSON array
// and ends with the status in ZD_FAKE_EXIT (0 without it).

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  nlohmann::json args = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) args.push_back(std::string(argv[i]));
  std::puts(args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  const char* code = std::getenv("ZD_FAKE_EXIT");
  return code ? std::atoi(code) : 0;
}
