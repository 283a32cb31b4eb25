#include "host/platform/user_settings.h"

#include "base/work_dir.h"

#include <QSaveFile>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace host::platform {
namespace {

enum class Load { Missing, Ok, Damaged };

Load loadJson(const std::filesystem::path& file, nlohmann::json& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Load::Missing;
  std::stringstream ss;
  ss << in.rdbuf();
  out = nlohmann::json::parse(ss.str(), nullptr, /*allow_exceptions=*/false);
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
  nlohmann::json root = nlohmann::json::object();
  if (loadJson(file_, root) == Load::Damaged) {
    std::error_code ec;
    std::filesystem::rename(file_, file_.string() + ".damaged", ec);
    if (ec) return false;
    root = nlohmann::json::object();
  }
  if (!root.contains(key) || !root[key].is_object()) root[key] = nlohmann::json::object();
  root[key][name] = value;

  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  QSaveFile out(QString::fromStdString(file_.string()));
  if (!out.open(QIODevice::WriteOnly)) return false;
  // Invalid UTF-8 in a value must not make the dump throw.
  const std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) return false;
  return out.commit();
}

}  // namespace host::platform
