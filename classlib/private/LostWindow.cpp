#include "classlib/private/LostWindow.h"

#include "classlib/ApplicationServices.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QCoreApplication>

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
            if (WatchedWidgetOf(window))
                lost_();
        });
    // Qt maps a window again only once it has hidden it itself: one that
    // another client unmapped while Qt showed it would stay off the screen
    // from then on. Nor does Qt notice a window that another client has put
    // inside one of its own, where no one sees it.
    else if (const std::uint32_t window = UnmappedOrReparentedWindowOf(EventType, Message))
        CallFromEventLoop([&] {
            if (const QWidget* widget = WatchedWidgetOf(window); widget && TakenAwayByAnotherClient(*widget))
                lost_();
        });
    return false;
}

const QWidget* TLostWindowWatch::WatchedWidgetOf(std::uint32_t Window) const
{
    const TWinControl* control = watched_();
    return control && WidgetOf(*control).internalWinId() == Window ? &WidgetOf(*control) : nullptr;
}
