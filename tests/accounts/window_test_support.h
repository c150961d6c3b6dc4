// What the account window tests share: the offscreen application, a recorder, controls by name.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "ui/message_box.h"
#include "ui/twips.h"

namespace test {

template <class Window>
class AccountWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qtApp();
        ui::setMessageSink(&messages);
    }
    void TearDown() override {
        delete window.data();
        ui::setMessageSink(nullptr);
    }
    // Makes the window as its menu command does: deleted when it closes.
    template <class... Args>
    void open(Args&... args) {
        window = new Window(args...);
        window->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::setActiveWindow(window);
    }
    // Deletes a window that closed, as the event loop would.
    bool closedAndGone() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    MessageRecorder messages;
    QPointer<Window> window;
};

// The frame of a window without a control box, at its fixed outer size.
inline void expectBareFixedFrame(QWidget* w, int widthTwips, int heightTwips) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(ui::twipsToPixels(widthTwips), ui::twipsToPixels(heightTwips)));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
}

struct Place {
    const char* name;
    int left, top, width, height;
};

inline void expectPlaces(QWidget* w, std::initializer_list<Place> places) {
    for (const Place& p : places) {
        auto* child = w->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(child, nullptr) << p.name;
        EXPECT_EQ(child->geometry(), QRect(ui::twipsToPixels(p.left), ui::twipsToPixels(p.top),
                                           ui::twipsToPixels(p.width), ui::twipsToPixels(p.height)))
            << p.name;
    }
}

// A bold caption whose text fits its box in the font it is drawn with.
inline void expectBoldCaption(QLabel* label, const char* text) {
    EXPECT_EQ(label->text(), text);
    EXPECT_TRUE(label->font().bold()) << text;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << text;
}

}  // namespace test
