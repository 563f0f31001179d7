/*
 * Runs handlers one at a time and puts a flush in front of each dialog it forwards. A handler
 * started while another is busy, typically from a modal dialog's event loop, is queued, and the
 * outermost Run drains the queue in order of arrival. The busy flag, the queue and the terminated
 * flag are plain members without locking, so calls belong on one thread.
 */
#include "core/application.h"

#include <exception>

#include "core/numtext.h"

namespace brunsvoll {

Application::Application(Dialogs& dialogs, FileLayer& files, Observer* observer)
    : dialogs_(dialogs), files_(files), observer_(observer) {}

// May return before the handler has run. Of several requests waiting under one key the first is
// kept; the running handler's own key is not in the queue, so it can wait once more.
void Application::Run(const void* key, std::function<void()> handler) {
  if (busy_) {
    for (const auto& waiting : waiting_)
      if (waiting.first == key) return;
    waiting_.emplace_back(key, std::move(handler));
    return;
  }
  RunOne(handler);
  while (!waiting_.empty() && !terminated_) {
    // Taken off the queue before it runs, so that the handler can queue its own key again.
    auto next = std::move(waiting_.front().second);
    waiting_.pop_front();
    RunOne(next);
  }
  waiting_.clear();
}

void Application::RunOne(const std::function<void()>& handler) {
  busy_ = true;
  // Copied out of the catch blocks, because the exception is gone by the time the box opens.
  std::optional<std::string> error;
  try {
    handler();
  } catch (const EConvertError& e) {
    error = e.message();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // The error box belongs to the handler's run: ticks that fall due while it
  // is open wait as well.
  if (error) ErrorBox(kTitle, ErrorBoxText(*error));
  // Still busy here, so a handler started by a flush callback waits instead of nesting.
  Flush();
  busy_ = false;
}

void Application::AddFlush(std::function<void()> flush) { flushes_.push_back(std::move(flush)); }

void Application::Flush() {
  // A callback must not call AddFlush, which could reallocate the vector being walked.
  for (const auto& flush : flushes_) flush();
}

void Application::Terminate() {
  // The running handler still finishes; Run then drops those waiting.
  terminated_ = true;
  if (quit_) quit_();
}

void Application::MessageBox(const std::string& caption, const std::string& text) {
  Flush();
  dialogs_.MessageBox(caption, text);
}

bool Application::Confirm(const std::string& caption, const std::string& text) {
  Flush();
  return dialogs_.Confirm(caption, text);
}

std::optional<std::string> Application::OpenFile(const OpenFileRequest& request) {
  Flush();
  return dialogs_.OpenFile(request);
}

void Application::ErrorBox(const std::string& caption, const std::string& text) {
  Flush();
  dialogs_.ErrorBox(caption, text);
}

std::optional<std::string> Application::EnterText(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& initial) {
  Flush();
  return dialogs_.EnterText(caption, prompt, initial);
}

void Application::MessageBoxWithDetail(const std::string& caption, const std::string& text,
                                       const std::string& detail) {
  Flush();
  dialogs_.MessageBoxWithDetail(caption, text, detail);
}

std::optional<std::string> Application::SaveFile(const SaveFileRequest& request) {
  Flush();
  return dialogs_.SaveFile(request);
}

std::optional<LineSettings> Application::PortSettings(const LineSettings& current) {
  Flush();
  return dialogs_.PortSettings(current);
}

std::optional<CampaignChoice> Application::CampaignSetup(const CampaignChoice& initial,
                                                         const CampaignEstimate& estimate) {
  Flush();
  return dialogs_.CampaignSetup(initial, estimate);
}

bool Application::ShowProgress(const std::string& caption,
                               const std::function<ProgressState()>& poll,
                               const std::function<void()>& cancel) {
  // Flushes once, before the dialog; lines logged while it polls wait for a later flush.
  Flush();
  return dialogs_.ShowProgress(caption, poll, cancel);
}

}  // namespace brunsvoll
