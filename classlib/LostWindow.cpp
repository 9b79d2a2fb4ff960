/*
 * Watches the application's native events for as long as the object exists, and calls lost_ when
 * the destroyed window is the one the watched control has.
 */
#include "classlib/LostWindow.h"

#include "classlib/ApplicationServices.h"
#include "classlib/ControlWidget.h"
#include "classlib/QtBridge.h"

#include <QCoreApplication>

#include <cstdint>
#include <utility>

TLostWindowWatch::TLostWindowWatch(std::function<const TWinControl*()> Watched, std::function<void()> Lost)
    : watched_(std::move(Watched)), lost_(std::move(Lost))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TLostWindowWatch::~TLostWindowWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TLostWindowWatch::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (const std::uint32_t window = DestroyedWindowOf(EventType, Message))
        CallFromEventLoop([&] {
            // watched_ is asked anew for each report; internalWinId, unlike winId, does not create
            // a native window.
            if (const TWinControl* control = watched_(); control && WidgetOf(*control).internalWinId() == window)
                lost_();
        });
    // False leaves the event to Qt as well.
    return false;
}
