/*
 * Bounds the nesting of JSON text in one pass before it is parsed, writes values with a line for
 * each top-level member, and finds a free name beside a damaged file.
 */
#include "base/stored_json.h"

#include <ctime>

namespace base::storedjson {

bool nestsWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket at depth 0 is ignored, so it cannot offset later opening ones:
      // "]][[" still reaches depth 2.
      --depth;
    }
  }
  return true;
}

std::string dumpLines(const nlohmann::json& value) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  if (!value.is_object() || value.empty()) return value.dump(-1, ' ', false, kReplace) + "\n";
  std::string out = "{";
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    // Passing the key through a JSON value gives it quotes and escapes.
    out += nlohmann::json(it.key()).dump(-1, ' ', false, kReplace);
    out += ": ";
    out += it.value().dump(-1, ' ', false, kReplace);
  }
  out += "\n}\n";
  return out;
}

std::filesystem::path damagedCopyPath(const std::filesystem::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = file.string() + ".damaged-" + stamp;
  const auto taken = [](const std::filesystem::path& path) {
    std::error_code ec;
    // The link itself is examined, so a dangling one counts as taken. A path that cannot be
    // examined gives none and counts as free, which ends the search.
    const auto type = std::filesystem::symlink_status(path, ec).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
  };
  std::filesystem::path candidate = base;
  for (int n = 2; taken(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace base::storedjson
