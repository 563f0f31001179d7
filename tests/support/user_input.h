// A user at the mouse and keyboard: input events posted to the widgets as the
// window system delivers them, queued until the event loop gets to them.
// InputInjector posts them from a thread of its own at random moments and
// measures how long each waited before the window handled it.
#pragma once

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace brunsvoll::testing {

// The middle of a widget, where a user clicks it.
inline QPoint Middle(const QWidget* widget) { return widget->rect().center(); }

// A click: the left button pressed and released at `at` (`global` on the
// screen). A `stamp` other than 0 marks the two events with `stamp` and
// `stamp` + 1 (see InputInjector).
inline void PostClick(QWidget* widget, QPoint at, QPoint global, std::uint64_t stamp = 0) {
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    auto* event = new QMouseEvent(type, QPointF(at), QPointF(global), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
    if (stamp) event->setTimestamp(stamp++);
    QCoreApplication::postEvent(widget, event);
  }
}
inline void PostClick(QWidget* widget, QPoint at) {
  PostClick(widget, at, widget->mapToGlobal(at));
}
inline void PostClick(QWidget* widget) { PostClick(widget, Middle(widget)); }

// A key pressed and released; `text` is what it types. A `stamp` other than
// 0 marks the two events as PostClick does.
inline void PostKey(QWidget* widget, int key, const QString& text, std::uint64_t stamp = 0) {
  for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    auto* event = new QKeyEvent(type, key, Qt::NoModifier, text);
    if (stamp) event->setTimestamp(stamp++);
    QCoreApplication::postEvent(widget, event);
  }
}

// One notch of the mouse wheel at `at` (`global` on the screen): up for a
// positive `notches`, down for a negative one.
inline void PostWheel(QWidget* widget, QPoint at, QPoint global, int notches,
                      std::uint64_t stamp = 0) {
  auto* event = new QWheelEvent(QPointF(at), QPointF(global), QPoint(), QPoint(0, 120 * notches),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  if (stamp) event->setTimestamp(stamp);
  QCoreApplication::postEvent(widget, event);
}
inline void PostWheel(QWidget* widget, int notches) {
  PostWheel(widget, Middle(widget), widget->mapToGlobal(Middle(widget)), notches);
}

// The largest value and the share-th quantile (nearest rank) of `values`.
inline double Worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
inline double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Posts user actions to the targets from a thread of its own, each after a
// random pause, and records for every posted event the time from its posting
// to the moment the window delivered it to its widget.
class InputInjector final : public QObject {
 public:
  enum class Action {
    kClick,       // a left click on the middle of the widget
    kTypeZ,       // the key "z"
    kTypeUndone,  // the key "7", then Backspace
    kWheel,       // one notch of the wheel, up and down in turn
  };
  struct Target {
    QWidget* widget;
    Action action;
  };
  using Clock = std::chrono::steady_clock;

  InputInjector(std::vector<Target> targets, std::chrono::milliseconds shortest_pause,
                std::chrono::milliseconds longest_pause, unsigned seed)
      : targets_(std::move(targets)),
        shortest_(shortest_pause),
        longest_(longest_pause),
        seed_(seed),
        actions_(targets_.size(), 0) {
    // The devices the events name, and where each action lands, are found
    // here on the window's thread: the posting thread touches no widget.
    QPointingDevice::primaryPointingDevice();
    QInputDevice::primaryKeyboard();
    for (const Target& t : targets_) {
      t.widget->installEventFilter(this);
      places_.emplace_back(Middle(t.widget), t.widget->mapToGlobal(Middle(t.widget)));
    }
  }
  ~InputInjector() override { Stop(); }

  void Start() {
    running_ = true;
    thread_ = std::thread([this] { Post(); });
  }
  // Ends the posting; what was posted may still wait for the event loop.
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

  std::size_t Posted() const {
    std::lock_guard lock(mutex_);
    return posted_at_.size();
  }
  std::size_t Handled() const { return latencies_ms_.size(); }
  // One entry per handled event, in the order they were handled.
  const std::vector<double>& LatenciesMs() const { return latencies_ms_; }
  // How many actions went to target `index`.
  std::size_t Actions(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return actions_.at(index);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    const std::uint64_t stamp = static_cast<QInputEvent*>(event)->timestamp();
    if ((stamp & kMark) == 0) return false;
    const auto now = Clock::now();
    Clock::time_point posted;
    {
      std::lock_guard lock(mutex_);
      const std::size_t index = static_cast<std::size_t>(stamp & ~kMark);
      if (index >= posted_at_.size()) return false;
      posted = posted_at_[index];
    }
    latencies_ms_.push_back(std::chrono::duration<double, std::milli>(now - posted).count());
    return false;
  }

 private:
  // Marks the events this injector posted; the rest of the stamp is the
  // event's index in posted_at_.
  static constexpr std::uint64_t kMark = std::uint64_t{1} << 62;

  // Reserves one stamp per event of an action, all posted now.
  std::uint64_t Stamp(std::size_t target, int events) {
    std::lock_guard lock(mutex_);
    const std::uint64_t first = posted_at_.size();
    const auto now = Clock::now();
    for (int i = 0; i < events; ++i) posted_at_.push_back(now);
    ++actions_[target];
    return first;
  }

  void Post() {
    std::mt19937 random(seed_);
    std::uniform_int_distribution<long> pause(shortest_.count(), longest_.count());
    std::uniform_int_distribution<std::size_t> which(0, targets_.size() - 1);
    int wheel = 1;
    auto next = Clock::now();
    while (running_) {
      next += std::chrono::milliseconds(pause(random));
      while (running_ && Clock::now() < next)
        std::this_thread::sleep_for(std::min<Clock::duration>(next - Clock::now(), kTick));
      if (!running_) break;
      const std::size_t t = which(random);
      QWidget* w = targets_[t].widget;
      const auto [at, global] = places_[t];
      switch (targets_[t].action) {
        case Action::kClick:
          PostClick(w, at, global, kMark | Stamp(t, 2));
          break;
        case Action::kTypeZ:
          PostKey(w, Qt::Key_Z, QStringLiteral("z"), kMark | Stamp(t, 2));
          break;
        case Action::kTypeUndone: {
          const std::uint64_t s = kMark | Stamp(t, 4);
          PostKey(w, Qt::Key_7, QStringLiteral("7"), s);
          PostKey(w, Qt::Key_Backspace, QStringLiteral("\b"), s + 2);
          break;
        }
        case Action::kWheel:
          PostWheel(w, at, global, wheel, kMark | Stamp(t, 1));
          wheel = -wheel;
          break;
      }
    }
  }

  static constexpr auto kTick = std::chrono::milliseconds(5);

  const std::vector<Target> targets_;
  const std::chrono::milliseconds shortest_, longest_;
  const unsigned seed_;
  std::vector<std::pair<QPoint, QPoint>> places_;  // by target: local, global
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;
  std::vector<Clock::time_point> posted_at_;  // by stamp index
  std::vector<std::size_t> actions_;          // by target
  std::vector<double> latencies_ms_;          // the window's thread only
};

}  // namespace brunsvoll::testing
