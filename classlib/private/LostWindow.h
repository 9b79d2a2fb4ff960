// A control's window that another client of the X server destroys, or, for
// a window no window manager manages, unmaps or puts inside a window of its
// own. Qt does not notice: it would go on showing and hiding a window that
// is no more, or that no one sees. Only the class library's own sources
// include this header.
#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class QWidget;
class TWinControl;

// Calls Lost when the X server reports that it destroyed the window of the
// control Watched names at that moment (none: nothing is watched), or, when
// that window is an override-redirect one, that another client has taken it
// away (see TakenAwayByAnotherClient), from the watch's construction to its
// destruction.
class TLostWindowWatch : public QAbstractNativeEventFilter {
public:
    TLostWindowWatch(std::function<const TWinControl*()> Watched, std::function<void()> Lost);
    ~TLostWindowWatch() override;
    TLostWindowWatch(const TLostWindowWatch&) = delete;
    TLostWindowWatch& operator=(const TLostWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override;

private:
    // The watched control's widget when its native window is Window; null otherwise.
    const QWidget* WatchedWidgetOf(std::uint32_t Window) const;

    std::function<const TWinControl*()> watched_;
    std::function<void()> lost_;
};
