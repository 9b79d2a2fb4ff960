// A control's window that another client of the X server destroys. Qt does
// not notice: it would go on showing and hiding a window that is no more.
// Only the class library's own sources include this header.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class TWinControl;

// Calls Lost when the X server reports that it destroyed the window of the
// control Watched names at that moment (none: nothing is watched), from
// its construction to its destruction.
class TLostWindowWatch : public QAbstractNativeEventFilter {
public:
    TLostWindowWatch(std::function<const TWinControl*()> Watched, std::function<void()> Lost);
    ~TLostWindowWatch() override;
    TLostWindowWatch(const TLostWindowWatch&) = delete;
    TLostWindowWatch& operator=(const TLostWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override;

private:
    std::function<const TWinControl*()> watched_;
    std::function<void()> lost_;
};
