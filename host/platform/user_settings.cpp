/*
 * Keeps text settings in one JSON object of two levels, group and then name. Reads and writes both
 * go through loadJson, whose result tells an absent file from an unusable one: a reader treats the
 * two alike, while a writer moves the unusable file away before it starts afresh. Nothing is
 * cached, so each call reads the file again.
 */
#include "host/platform/user_settings.h"

#include "base/stored_json.h"
#include "base/whole_file.h"
#include "base/work_dir.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace host::platform {
namespace {

enum class Load { Missing, Ok, Damaged };

Load loadJson(const std::filesystem::path& file, nlohmann::json& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Load::Missing;
  std::error_code ec;
  // When file_size fails it returns the largest value, which would pass as too large; the ec test,
  // evaluated after it, lets reading go on instead.
  if (std::filesystem::file_size(file, ec) > base::storedjson::kMaxFileBytes && !ec) return Load::Damaged;
  std::stringstream ss;
  ss << in.rdbuf();
  out = base::storedjson::parse(ss.str());
  if (out.is_discarded() || !out.is_object()) return Load::Damaged;
  return Load::Ok;
}

}  // namespace

UserSettings::UserSettings(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path UserSettings::defaultPath() {
  const auto config = base::configHome();
  return config.value_or(std::filesystem::temp_directory_path()) / "Stickora" / "user_settings.json";
}

std::optional<std::string> UserSettings::readString(const std::string& key, const std::string& name) const {
  nlohmann::json root;
  if (loadJson(file_, root) != Load::Ok) return std::nullopt;
  auto group = root.find(key);
  if (group == root.end() || !group->is_object()) return std::nullopt;
  auto value = group->find(name);
  if (value == group->end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool UserSettings::writeString(const std::string& key, const std::string& name, const std::string& value) {
  // Missing leaves root untouched, so a first write starts from this empty object.
  nlohmann::json root = nlohmann::json::object();
  if (loadJson(file_, root) == Load::Damaged) {
    // Each damaged file is kept under a name of its own: a second one must not
    // replace the first, which may hold the only copy of a setting.
    const std::filesystem::path aside = base::storedjson::damagedCopyPath(file_);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
      std::cerr << "ERROR: " << file_.string() << " does not parse and cannot be moved aside: " << ec.message()
                << std::endl;
      return false;
    }
    std::cerr << "ERROR: " << file_.string() << " does not parse; moved to " << aside.string() << std::endl;
    // A failed parse leaves root discarded or not an object, and root[key] would throw on it.
    root = nlohmann::json::object();
  }
  // A group that is not an object is replaced: {"A": 5} becomes {"A": {name: value}}.
  if (!root.contains(key) || !root[key].is_object()) root[key] = nlohmann::json::object();
  root[key][name] = value;

  if (!base::makePrivateFolder(file_.parent_path())) return false;
  base::FileWriteError error;
  base::ReplaceOptions ownerOnly;
  ownerOnly.mode = 0600;
  if (base::replaceFile(file_, base::storedjson::dumpLines(root), &error, ownerOnly)) return true;
  std::cerr << "ERROR: cannot write " << file_.string() << ": " << error.text << std::endl;
  return false;
}

}  // namespace host::platform
