#include "app/keptsettings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/failure_reasons.h"
#include "core/settings_file.h"
#include "core/workspace.h"
#include "serial/reception.h"
#include "ui/names.h"

namespace brunsvoll {
namespace {

static_assert(kKeptIntervalLow == kMinInterval && kKeptIntervalHigh == kMaxInterval,
              "a kept interval is one the interval dialog accepts");

// Qt's INI reading and writing, over a private copy of the file's bytes in
// a temporary folder of this run's own: Qt opens its file itself, blocking
// (a FIFO in its place would hang the start), and when it writes it would
// replace whatever a link ends at. The copy is the only file Qt opens; the
// file itself is read and replaced by the core (core/settings_file.h).
class SettingsCopy {
 public:
  // False when the copy could not be made.
  bool Make(const std::string& bytes) {
    if (!dir_.isValid()) return false;
    QFile copy(Name());
    return copy.open(QIODevice::WriteOnly) &&
           copy.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size()) &&
           copy.flush();
  }
  QString Name() const { return dir_.filePath(QStringLiteral("brunsvoll.ini")); }
  // The copy's bytes, once its QSettings are synced and gone.
  std::optional<std::string> Bytes() const {
    QFile copy(Name());
    if (!copy.open(QIODevice::ReadOnly)) return std::nullopt;
    return copy.readAll().toStdString();
  }

 private:
  QTemporaryDir dir_;
};

// The end of the status line's note on a file that is left alone.
constexpr char kLeftAlone[] = " (it is left as it is, and this run's settings are not kept)";

// Why the settings file cannot be used, after its name.
std::string Refusal(const SettingsFileReading& r) {
  const std::string is = r.link ? "is a link to " : "is ";
  const std::string kind = ", not a settings file";
  switch (r.state) {
    case SettingsFileState::kFolder:
      return is + "a folder" + kind;
    case SettingsFileState::kFifo:
      return is + "a FIFO" + kind;
    case SettingsFileState::kCharacterDevice:
      return is + "a character device" + kind;
    case SettingsFileState::kBlockDevice:
      return is + "a block device" + kind;
    case SettingsFileState::kSocket:
      return is + "a socket" + kind;
    case SettingsFileState::kOtherType:
      return is + "no regular file" + kind;
    case SettingsFileState::kDangling:
      return "is a link to a name that does not exist" + kind;
    case SettingsFileState::kTooLarge:
      return "is larger than " + std::to_string(kMaxSettingsFileBytes >> 20) + " MiB" + kind;
    case SettingsFileState::kFailed:
      return "cannot be read: " + SystemReason(r.error);
    case SettingsFileState::kMissing:
    case SettingsFileState::kRegular:
      break;
  }
  return {};
}

// A value's bytes: a text as UTF-8, bytes as they are; a text that Qt read
// as a list (it had commas) joined again.
std::string Bytes(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  if (value.typeId() == QMetaType::QStringList)
    return value.toStringList().join(QLatin1Char(',')).toStdString();
  return value.toString().toStdString();
}

// Bytes that are UTF-8 are kept as text, readable in the file; others (a
// name that is not UTF-8) as bytes.
QVariant Value(const std::string& bytes) {
  const QString text = QString::fromStdString(bytes);
  if (text.toStdString() == bytes) return text;
  return QByteArray::fromStdString(bytes);
}

std::string Join(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

QPoint Point(const WindowPlace& p) { return QPoint(p.left, p.top); }
WindowPlace Place(QPoint p) { return WindowPlace{p.x(), p.y()}; }

}  // namespace

std::string SettingsFilePath() { return KeptSettingsFilePath(); }

KeptSettings ReadKeptSettings() {
  const std::string path = SettingsFilePath();
  KeptSettings kept;
  const SettingsFileReading file = ReadSettingsFile(path);
  if (!file.usable()) {
    kept.writable = false;
    kept.note = "Settings ignored: " + path + " " + Refusal(file) + kLeftAlone;
    return kept;
  }
  if (file.state == SettingsFileState::kMissing) return kept;  // nothing kept yet
  SettingsCopy copy;
  if (!copy.Make(file.bytes)) {
    kept.writable = false;
    kept.note = "Settings ignored: " + path +
                " cannot be read: no copy of it could be made in the temporary folder " +
                QDir::tempPath().toStdString() + kLeftAlone;
    return kept;
  }
  QSettings ini(copy.Name(), QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) {
    kept.writable = false;
    kept.note = "Settings ignored: " + path + " cannot be read as settings" + kLeftAlone;
    return kept;
  }
  SettingsTexts texts;
  const std::vector<std::string> keys = UserSettingsKeys();
  std::vector<std::string> unknown;
  for (const QString& name : ini.allKeys()) {
    const std::string key = name.toStdString();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      unknown.push_back(key);
    else
      texts.emplace(key, Bytes(ini.value(name)));
  }
  SettingsReading reading = ReadUserSettings(texts);
  kept.settings = std::move(reading.settings);
  std::vector<std::string> ignored = std::move(reading.ignored);
  ignored.insert(ignored.end(), unknown.begin(), unknown.end());
  if (!ignored.empty())
    kept.note = "Settings ignored, as they are unknown or do not fit: " + Join(ignored) + " (in " +
                path + ")";
  return kept;
}

bool WriteKeptSettings(const UserSettings& settings) {
  const std::string path = SettingsFilePath();
  // The file as it is now, so that other keys in it are kept.
  const SettingsFileReading file = ReadSettingsFile(path);
  if (!file.usable()) return false;
  SettingsCopy copy;
  if (!copy.Make(file.bytes)) return false;
  {
    QSettings ini(copy.Name(), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return false;
    const SettingsTexts texts = UserSettingsTexts(settings);
    for (const std::string& key : UserSettingsKeys()) {
      const auto text = texts.find(key);
      if (text == texts.end())
        ini.remove(QString::fromStdString(key));  // not kept: the start value next time
      else
        ini.setValue(QString::fromStdString(key), Value(text->second));
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) return false;
  }
  const std::optional<std::string> bytes = copy.Bytes();
  if (!bytes) return false;
  if (file.state == SettingsFileState::kRegular && *bytes == file.bytes) return true;  // unchanged
  return ReplaceSettingsFile(path, *bytes).ok();
}

void RestoreSettings(TForm1& form, Application& app, const UserSettings& s, std::string& note) {
  if (s.port) form.Edit4->setText(NameToText(*s.port));
  if (s.script) form.Edit1->setText(NameToText(*s.script));
  if (s.binary) form.Edit3->setText(NameToText(*s.binary));
  if (s.line) form.SetPortLineSettings(*s.line);
  if (s.tolerance) {
    workspace::check_tolerance = *s.tolerance;
    workspace::check_tolerance_fixed = true;
  }
  if (s.interval) form.Timer1->setInterval(*s.interval);
  if (s.main_window) form.PlaceFrame(Point(*s.main_window));
  if (s.graph_window) form.SetGraphPlace(Point(*s.graph_window));
  if (s.campaign_history) form.SetCampaignHistory(*s.campaign_history);
  if (s.campaign_window)
    form.SetCampaignSize(QSize(s.campaign_window->width, s.campaign_window->height));
  if (s.folder && !app.files().SetCurrentDirectory(*s.folder))
    note += (note.empty() ? "" : "; ") + std::string("the working folder ") + *s.folder +
            " is gone, the program works in " + app.files().CurrentDirectory();
}

UserSettings CurrentSettings(TForm1& form, Application& app) {
  UserSettings s;
  s.port = TextToName(form.Edit4->text());
  s.script = TextToName(form.Edit1->text());
  s.binary = TextToName(form.Edit3->text());
  s.line = form.PortLineSettings();
  // Only a tolerance that was set; until then the frame's rule judges.
  if (workspace::check_tolerance_fixed) s.tolerance = workspace::check_tolerance;
  s.interval = form.Timer1->interval();
  s.main_window = Place(form.pos());
  s.graph_window = Place(form.GraphPlace());
  s.campaign_history = form.CampaignHistory();
  if (const std::optional<QSize> size = form.CampaignSize())
    s.campaign_window = WindowSize{size->width(), size->height()};
  const std::string folder = app.files().CurrentDirectory();
  if (!folder.empty() && folder.front() == '/') s.folder = folder;
  return s;
}

}  // namespace brunsvoll
