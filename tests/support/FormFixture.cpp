#include "support/FormFixture.h"

#include "vcl/HintWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void ResetApplicationHintSettings()
{
    Application->SetHintColor(clInfoBk);
    Application->SetHintHidePause(2500);
    Application->SetHintPause(500);
    HintWindowClass = ClassRef<THintWindow>();
    Application->OnException = nullptr;
}

void FormFixture::SetUp()
{
    ResetApplicationHintSettings();
    auto clock = std::make_unique<TManualClock>();
    clock_ = clock.get();
    Application->HintManager().MouseLeft();
    Application->HintManager().SetClock(std::move(clock));
    form_ = std::make_unique<TFormTessivo>(Application);
    form_->Create();
    form_->Show();
}

void FormFixture::TearDown()
{
    Application->HintManager().MouseLeft();
    form_.reset();
    ResetApplicationHintSettings();
}

void FormFixture::PointAt(TWinControl& Control)
{
    PointAt(Control, {Control.Width() / 2, Control.Height() / 2});
}

void FormFixture::PointAt(TWinControl& Control, TPoint Offset)
{
    const QPoint global = Control.Widget().mapToGlobal(QPoint(Offset.X, Offset.Y));
    QWidget* window = Control.Widget().window();
    QWidget* target = window->childAt(window->mapFromGlobal(global));
    if (!target)
        target = window;
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

void FormFixture::RestOn(TWinControl& Control)
{
    PointAt(Control);
    Clock().Advance(Application->HintPause());
}

THintWindow* FormFixture::ShownHint() const
{
    THintWindow* window = Application->HintManager().Window();
    return window && window->Visible() ? window : nullptr;
}
