/*
 * Answers questions about monitors by asking Qt anew at each call, so no geometry is kept here
 * that could grow stale.
 */
#include "classlib/Screen.h"

#include "classlib/private/QtBridge.h"

#include <QGuiApplication>
#include <QScreen>

TScreen* Screen = nullptr;

TRect TScreen::VirtualDesktop()
{
    QRect desktop;
    // A null rectangle adds nothing to a union, so the first screen does not drag in the point 0,
    // 0.
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return FromQRect(desktop);
}

int TScreen::Width() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().width() : 0;
}

TRect TScreen::MonitorRectAt(TPoint Point) const
{
    const QScreen* screen = QGuiApplication::screenAt(QPoint(Point.X, Point.Y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->geometry()) : TRect{};
}
