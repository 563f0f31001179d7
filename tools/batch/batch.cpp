#include "tools/batch/batch.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/Unit1.h"
#include "core/filelayer.h"
#include "core/line_settings.h"
#include "graph/Unit2.h"
#include "tools/batch/controls.h"
#include "tools/batchscript/script.h"
#include "ui/logview.h"
#include "ui/names.h"

namespace brunsvoll::batch {
namespace {

// The name under which `print` shows the settings of "Port settings".
constexpr char kPortSettingsName[] = "PortSettings";

std::string S(const QString& q) { return q.toStdString(); }

// Depth-first search by object name that does not descend into graph
// windows: they are children of the main window but have controls of the
// same names.
QObject* FindIn(QObject* root, const QString& name, bool skip_graph_windows) {
  for (QObject* child : root->children()) {
    if (skip_graph_windows && qobject_cast<TForm2*>(child)) continue;
    if (child->objectName() == name) return child;
    if (QObject* found = FindIn(child, name, skip_graph_windows)) return found;
  }
  return nullptr;
}

// The window a control belongs to, for the hidden-window rule.
// A menu item or menu belongs to the window of its menu bar, not to the
// popup that shows it.
QWidget* WindowOf(QObject* control) {
  for (QObject* p = control; p; p = p->parent()) {
    auto* w = qobject_cast<QWidget*>(p);
    if (w && !qobject_cast<QMenu*>(w)) return w->window();
  }
  return nullptr;
}

using batchscript::SplitName;

std::string OnlyName(const std::string& command, const std::string& args) {
  if (args.empty()) throw ScriptError(command + " needs a control name");
  if (args.find(' ') != std::string::npos)
    throw ScriptError("unexpected text after " + args.substr(0, args.find(' ')));
  return args;
}

void Set(Driver& d, const std::string& args) {
  auto [name, text] = SplitName(args);
  if (name.empty()) throw ScriptError("set needs a control name");
  QObject* control = d.FindOrFail(name);
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit) throw ScriptError("set needs an edit box: " + name);
  edit->setText(NameToText(text));
}

void Check(Driver& d, const std::string& args, bool checked) {
  const std::string name = OnlyName(checked ? "check" : "uncheck", args);
  QObject* control = d.FindOrFail(name);
  if (qobject_cast<QRadioButton*>(control)) {
    if (!checked) throw ScriptError("uncheck does not fit a radio button: " + name);
    static_cast<QRadioButton*>(control)->setChecked(true);
    return;
  }
  auto* box = qobject_cast<QCheckBox*>(control);
  if (!box)
    throw ScriptError(std::string(checked ? "check" : "uncheck") + " needs a check box: " + name);
  box->setChecked(checked);
}

void Press(Driver& d, const std::string& args) {
  const std::string name = OnlyName("press", args);
  QObject* control = d.FindOrFail(name);
  auto* button = qobject_cast<QAbstractButton*>(control);
  auto* item = qobject_cast<QAction*>(control);
  auto* menu = qobject_cast<QMenu*>(control);
  if (!button && !item && !menu)
    throw ScriptError("press needs a button, check box, radio button or menu item: " + name);
  QWidget* window = WindowOf(control);
  if (window && !window->isVisible()) {
    ErrorLine("hidden: ", name);
    return;
  }
  const bool enabled = button ? button->isEnabled() : item ? item->isEnabled() : menu->isEnabled();
  if (!enabled) {
    ErrorLine("disabled: ", name);
    return;
  }
  if (button)
    button->click();  // a check box toggles, a radio button is selected
  else if (item)
    item->trigger();
  // A menu title only opens its menu.
}

void Answer(Driver& d, const std::string& args) {
  if (args == "yes")
    d.dialogs().QueueAnswer(true);
  else if (args == "no")
    d.dialogs().QueueAnswer(false);
  else
    throw ScriptError("answer needs yes or no");
}

void Choose(Driver& d, const std::string& args) {
  if (args.empty()) throw ScriptError("choose needs a path");
  d.dialogs().QueueChoice(args);
}

void Cancel(Driver& d, const std::string& args) {
  if (!args.empty()) throw ScriptError("unexpected text after cancel");
  d.dialogs().QueueChoice(std::nullopt);
}

// The text of a later entry dialog: the rest of the line, kept as it is.
void Enter(Driver& d, const std::string& args) { d.dialogs().QueueEntry(args); }
// "settings KEY=VALUE ..." queues OK with those changes, "settings" alone OK
// as the dialog stands, "settings cancel" Cancel. The words are checked
// here, so that a bad one is an error of this line.
void Settings(Driver& d, const std::string& args) {
  if (args == "cancel") {
    d.dialogs().QueueSettings(std::nullopt);
    return;
  }
  LineSettings check;
  std::string error;
  if (!ApplyLineSettingsWords(args, check, error)) throw ScriptError(error);
  d.dialogs().QueueSettings(args);
}

// "campaign [port=PORT] [report=DIR] [history=FILE] [label=TEXT]
// [bit-exact=yes|no] [SUITE...]" queues OK of a later "Run
// campaign" dialog, "campaign cancel" its Cancel; the words are checked here.
void Campaign(Driver& d, const std::string& args) {
  if (args == "cancel") {
    d.dialogs().QueueCampaign(std::nullopt);
    return;
  }
  CampaignChoice check;
  std::string error;
  if (!ApplyCampaignWords(args, check, error)) throw ScriptError(error);
  d.dialogs().QueueCampaign(args);
}

// "progress cancel": Cancel of the next progress dialog, as soon as it opens.
void Progress(Driver& d, const std::string& args) {
  if (args != "cancel") throw ScriptError("progress needs cancel");
  d.dialogs().QueueProgressCancel();
}

void Print(Driver& d, const std::string& args) {
  const std::string name = OnlyName("print", args);
  if (name == kPortSettingsName && Form1) {
    ErrorLine("print: ", name + "=" + LineSettingsWords(Form1->PortLineSettings()));
    return;
  }
  QObject* control = d.FindOrFail(name);
  std::string value;
  if (auto* form = qobject_cast<TForm2*>(control))
    value = form->isVisible() ? "shown" : "hidden";
  else if (auto* main = qobject_cast<TForm1*>(control))
    value = main->isVisible() ? "shown" : "hidden";
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    value = TextToName(edit->text());
  else if (auto* label = qobject_cast<QLabel*>(control))
    value = S(label->text());
  else if (auto* check = qobject_cast<QCheckBox*>(control))
    value = check->isChecked() ? "checked" : "unchecked";
  else if (auto* radio = qobject_cast<QRadioButton*>(control))
    value = radio->isChecked() ? "checked" : "unchecked";
  else if (auto* button = qobject_cast<QPushButton*>(control))
    value = button->isEnabled() ? "enabled" : "disabled";
  else if (auto* group = qobject_cast<QGroupBox*>(control))
    value = S(group->title());
  else if (auto* item = qobject_cast<QAction*>(control))
    value = S(item->text());
  else if (auto* menu = qobject_cast<QMenu*>(control))
    value = S(menu->title());
  else if (qobject_cast<LogView*>(control) && Form1 && control == Form1->Memo1)
    value = std::to_string(Form1->Log().Count());
  else if (auto* timer = qobject_cast<QTimer*>(control))
    value = timer->isActive() ? "enabled" : "disabled";
  else
    throw ScriptError("print does not fit " + name);
  ErrorLine("print: ", name + "=" + value);
}

// The client area of a window as a PNG file: the main window without its
// menu bar, a graph window whole (its picture and its controls).
void Save(Driver& d, const std::string& args) {
  auto [name, file] = SplitName(args);
  if (name.empty() || file.empty()) throw ScriptError("save needs a window and a file name");
  QObject* target = d.FindOrFail(name);
  QWidget* client = nullptr;
  if (auto* main = qobject_cast<TForm1*>(target))
    client = main->Client();
  else if (auto* graph = qobject_cast<TForm2*>(target))
    client = graph;
  else
    throw ScriptError("save needs a window: " + name);
  // Encoded in memory and written as every file the program writes: only a
  // regular file or a new name, nothing blocks, and the file appears whole
  // or not at all.
  const QImage image = client->grab().toImage();
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    throw ScriptError("cannot write " + file);
  const Result<std::unique_ptr<ReplacingFile>> out = d.app().files().CreateReplacing(file);
  if (!out || !out.value->Write(png.constData(), static_cast<std::size_t>(png.size())) ||
      !out.value->Commit())
    throw ScriptError("cannot write " + file);
}

using Command = void (*)(Driver&, const std::string& args);

struct NamedCommand {
  std::string_view name;
  Command run;
};

// Every command but "wait", which the driver runs itself.
constexpr NamedCommand kCommands[] = {
    {"set", Set},
    {"check", [](Driver& d, const std::string& a) { Check(d, a, true); }},
    {"uncheck", [](Driver& d, const std::string& a) { Check(d, a, false); }},
    {"press", Press},
    {"answer", Answer},
    {"choose", Choose},
    {"cancel", Cancel},
    {"settings", Settings},
    {"print", Print},
    {"save", Save},
    {"enter", Enter},
    {"controls", ListControls},
    {"campaign", Campaign},
    {"progress", Progress},
};

}  // namespace

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void ErrorLine(std::string_view prefix, std::string_view text) {
  const std::string line = std::string(prefix) + Escape(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ScriptDialogs::MessageBox(const std::string& caption, const std::string& text) {
  ErrorLine("message: ", caption + ": " + text);
}

bool ScriptDialogs::Confirm(const std::string& caption, const std::string& text) {
  ErrorLine("confirm: ", caption + ": " + text);
  if (answers_.empty()) return false;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

std::optional<std::string> ScriptDialogs::TakeChoice() {
  if (choices_.empty()) return std::nullopt;
  std::optional<std::string> choice = std::move(choices_.front());
  choices_.pop_front();
  // Relative to the working directory at the moment the dialog opens, and
  // returned absolute, as a real dialog does.
  if (choice) choice = AbsolutePath(*choice);
  return choice;
}

std::optional<std::string> ScriptDialogs::OpenFile(const OpenFileRequest&) { return TakeChoice(); }

std::optional<std::string> ScriptDialogs::SaveFile(const SaveFileRequest&) { return TakeChoice(); }

std::optional<LineSettings> ScriptDialogs::PortSettings(const LineSettings& current) {
  if (settings_.empty()) return std::nullopt;
  const std::optional<std::string> words = std::move(settings_.front());
  settings_.pop_front();
  if (!words) return std::nullopt;
  LineSettings chosen = current;
  std::string error;
  ApplyLineSettingsWords(*words, chosen, error);  // checked when queued
  return chosen;
}

bool ApplyCampaignWords(const std::string& words, CampaignChoice& choice, std::string& error) {
  CampaignChoice out = choice;
  std::vector<std::string> suites;
  std::size_t start = 0;
  while (start < words.size()) {
    const std::size_t end = std::min(words.find(' ', start), words.size());
    const std::string word = words.substr(start, end - start);
    start = end + 1;
    if (word.empty()) {
      error = "campaign needs its words one blank apart";
      return false;
    }
    if (word.starts_with("port=") || word.starts_with("report=")) {
      const bool port = word[0] == 'p';
      const std::string value = word.substr(port ? 5 : 7);
      if (value.empty() || !suites.empty()) {
        error = "campaign needs port= and report= with a value, before the suites: " + word;
        return false;
      }
      (port ? out.port : out.report) = value;
    } else if (word.starts_with("history=") || word.starts_with("label=") ||
               word.starts_with("bit-exact=")) {
      // An empty history or label: none, and the date and time.
      const std::size_t equals = word.find('=');
      const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
      if (!suites.empty() || (key == "bit-exact" && value != "yes" && value != "no")) {
        error = "campaign needs history=, label= and bit-exact=yes|no before the suites: " + word;
        return false;
      }
      if (key == "history") out.history = value;
      if (key == "label") out.label = value;
      if (key == "bit-exact") out.bit_exact = value == "yes";
    } else {
      suites.push_back(word);
    }
  }
  if (!suites.empty()) out.suites = suites;
  choice = out;
  return true;
}

std::optional<CampaignChoice> ScriptDialogs::CampaignSetup(const CampaignChoice& initial,
                                                           const CampaignEstimate&) {
  ErrorLine("campaign: ", "Run campaign");
  if (campaigns_.empty()) return std::nullopt;
  const std::optional<std::string> words = std::move(campaigns_.front());
  campaigns_.pop_front();
  if (!words) return std::nullopt;
  CampaignChoice chosen = initial;
  std::string error;
  ApplyCampaignWords(*words, chosen, error);  // checked when queued
  return chosen;
}

// The script waits here, with no event loop, as a press waits for a
// handler; the work runs on its own thread meanwhile.
bool ScriptDialogs::ShowProgress(const std::string& caption,
                                 const std::function<ProgressState()>& poll,
                                 const std::function<void()>& cancel) {
  ErrorLine("progress: ", caption);
  const bool cancelled = progress_cancels_ > 0;
  if (cancelled) {
    --progress_cancels_;
    cancel();
  }
  while (!poll().finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return cancelled;
}

void ScriptDialogs::MessageBoxWithDetail(const std::string& caption, const std::string& text,
                                         const std::string& detail) {
  ErrorLine("message: ", caption + ": " + text);
  ErrorLine("detail: ", detail);
}

void ScriptDialogs::ErrorBox(const std::string& caption, const std::string& text) {
  ErrorLine("error: ", caption + ": " + text);
}

std::optional<std::string> ScriptDialogs::EnterText(const std::string& caption,
                                                    const std::string& prompt, const std::string&) {
  ErrorLine("enter: ", caption + ": " + prompt);
  if (entries_.empty()) return std::nullopt;
  std::string text = std::move(entries_.front());
  entries_.pop_front();
  return text;
}

void StreamObserver::LogLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void StreamObserver::Status(std::string_view text) { ErrorLine("status: ", text); }

void StreamObserver::Verdict(bool pass, std::string_view text) {
  if (!pass) outcome_ = std::max(outcome_, 1);
  ErrorLine("check: ", text);
}

void StreamObserver::Diagnosis(std::string_view exact, std::string_view fault) {
  ErrorLine("check-exact: ", exact);
  ErrorLine("check-fault: ", fault);
}

void StreamObserver::Campaign(CampaignEnd end) {
  // The same statuses brunsvoll-sweep exits with.
  const int status = end == CampaignEnd::kPassed ? 0 : end == CampaignEnd::kFailed ? 1 : 2;
  outcome_ = std::max(outcome_, status);
}

Driver::Driver(Application& app, ScriptDialogs& dialogs) : app_(app), dialogs_(dialogs) {}

QObject* Driver::Find(const std::string& name) const {
  const QString q = QString::fromStdString(name);
  if (name == "Form1") return Form1;
  if (name == "Form2") return Form2;
  if (q.startsWith(QStringLiteral("Form2."))) {
    return Form2 ? FindIn(Form2, q.mid(6), false) : nullptr;
  }
  return Form1 ? FindIn(Form1, q, true) : nullptr;
}

QObject* Driver::FindOrFail(const std::string& name) const {
  QObject* control = Find(name);
  if (!control)
    throw ScriptError("unknown control: " + name,
                      "the command controls lists every control's name");
  return control;
}

void Driver::Wait(const std::string& args) {
  const std::optional<int> ms = batchscript::ParseMilliseconds(args);
  if (!ms) throw ScriptError("wait needs a number of milliseconds: " + args);
  QEventLoop loop;
  QTimer::singleShot(*ms, &loop, &QEventLoop::quit);
  app_.SetQuit([&loop] { loop.quit(); });
  loop.exec();
  app_.SetQuit({});
}

void Driver::Execute(const std::string& command, const std::string& args) {
  if (command == "wait") return Wait(args);
  for (const NamedCommand& c : kCommands)
    if (c.name == command) return c.run(*this, args);
  throw ScriptError("unknown command: " + command);
}

int Driver::Run(batchscript::LineReader& script) {
  std::string line;
  int number = 0;
  while (!app_.Terminated()) {
    const batchscript::LineStatus got = script.Next(line);
    if (got == batchscript::LineStatus::kEnd) break;
    ++number;
    // A script that cannot be read to its end is an error, never a normal end.
    if (got != batchscript::LineStatus::kLine) {
      ErrorLine("batch: ", "line " + std::to_string(number) + ": " + script.Problem());
      return 2;
    }
    const std::optional<batchscript::CommandLine> parsed = batchscript::ParseLine(line);
    if (!parsed) continue;
    try {
      Execute(parsed->command, parsed->args);
    } catch (const ScriptError& e) {
      ErrorLine("batch: ", "line " + std::to_string(number) + ": " + e.reason);
      if (!e.detail.empty()) ErrorLine("detail: ", e.detail);
      return 2;
    }
  }
  return 0;
}

}  // namespace brunsvoll::batch
