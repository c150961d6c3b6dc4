// Counts the events of one type that the application delivers, optionally only to some objects.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <functional>

namespace test {

class EventCounter final : public QObject {
  public:
    explicit EventCounter(QEvent::Type type, std::function<bool(QObject*)> to = {})
        : type_(type), to_(std::move(to)) {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    int count = 0;
    bool counting = true;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counting && event->type() == type_ && (!to_ || to_(watched))) ++count;
        return false;
    }

  private:
    QEvent::Type type_;
    std::function<bool(QObject*)> to_;
};

}  // namespace test
