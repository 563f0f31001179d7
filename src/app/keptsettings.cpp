#include "app/keptsettings.h"

#include <QLineEdit>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/workspace.h"
#include "serial/reception.h"
#include "ui/names.h"

namespace brunsvoll {
namespace {

static_assert(kKeptIntervalLow == kMinInterval && kKeptIntervalHigh == kMaxInterval,
              "a kept interval is one the interval dialog accepts");

QSettings OpenSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brunsvoll"),
                   QStringLiteral("brunsvoll"));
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

std::string SettingsFilePath() { return OpenSettings().fileName().toStdString(); }

KeptSettings ReadKeptSettings() {
  QSettings file = OpenSettings();
  KeptSettings kept;
  if (file.status() != QSettings::NoError) {
    kept.writable = false;
    kept.note = "Settings ignored: " + file.fileName().toStdString() +
                " cannot be read as settings (it is left as it is, and this run's settings are "
                "not kept)";
    return kept;
  }
  SettingsTexts texts;
  const std::vector<std::string> keys = UserSettingsKeys();
  std::vector<std::string> unknown;
  for (const QString& name : file.allKeys()) {
    const std::string key = name.toStdString();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      unknown.push_back(key);
    else
      texts.emplace(key, Bytes(file.value(name)));
  }
  SettingsReading reading = ReadUserSettings(texts);
  kept.settings = std::move(reading.settings);
  std::vector<std::string> ignored = std::move(reading.ignored);
  ignored.insert(ignored.end(), unknown.begin(), unknown.end());
  if (!ignored.empty())
    kept.note = "Settings ignored, as they are unknown or do not fit: " + Join(ignored) + " (in " +
                file.fileName().toStdString() + ")";
  return kept;
}

bool WriteKeptSettings(const UserSettings& settings) {
  QSettings file = OpenSettings();
  if (file.status() != QSettings::NoError) return false;
  const SettingsTexts texts = UserSettingsTexts(settings);
  for (const std::string& key : UserSettingsKeys()) {
    const auto text = texts.find(key);
    if (text == texts.end())
      file.remove(QString::fromStdString(key));  // not kept: the start value next time
    else
      file.setValue(QString::fromStdString(key), Value(text->second));
  }
  file.sync();
  return file.status() == QSettings::NoError;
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
  const std::string folder = app.files().CurrentDirectory();
  if (!folder.empty() && folder.front() == '/') s.folder = folder;
  return s;
}

}  // namespace brunsvoll
