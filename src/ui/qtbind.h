// Binding of a control's signal to its handler. Every handler of every window
// runs through Application::Run, which keeps handlers from overlapping and
// turns an escaping error into the standard error box, so no exception ever
// crosses Qt's signal and event code.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QTimer>

#include "core/application.h"

namespace brunsvoll {

template <class Form>
void OnClick(Application& app, QAbstractButton* control, Form* form,
             void (Form::*handler)(QObject*)) {
  QObject::connect(control, &QAbstractButton::clicked, form, [&app, control, form, handler] {
    app.Run(control, [control, form, handler] { (form->*handler)(control); });
  });
}

template <class Form>
void OnTrigger(Application& app, QAction* item, Form* form, void (Form::*handler)(QObject*)) {
  QObject::connect(item, &QAction::triggered, form, [&app, item, form, handler] {
    app.Run(item, [item, form, handler] { (form->*handler)(item); });
  });
}

template <class Form>
void OnTimeout(Application& app, QTimer* timer, Form* form, void (Form::*handler)(QObject*)) {
  QObject::connect(timer, &QTimer::timeout, form, [&app, timer, form, handler] {
    app.Run(timer, [timer, form, handler] { (form->*handler)(timer); });
  });
}

}  // namespace brunsvoll
