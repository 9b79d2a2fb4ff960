// The same window and controls as Tessivo's main window, written straight on
// Qt 6 Widgets with nothing else: the yardstick for Tessivo's start-up.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

// Widget needs a constructor taking text and parent. The parent deletes the widget, so callers may
// ignore the result; the position is relative to that parent.
template <class Widget>
Widget* Place(QWidget* Parent, const char* Text, int Left, int Top, int Width, int Height)
{
    auto* widget = new Widget(Text, Parent);
    widget->setGeometry(Left, Top, Width, Height);
    return widget;
}

QLabel* Panel(QWidget* Parent, const char* Text, int Left, int Top, int Width, int Height)
{
    QLabel* panel = Place<QLabel>(Parent, Text, Left, Top, Width, Height);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt requires the application object before the first widget. Declared first, it also outlives
    // the window.
    QApplication application(argc, argv);
    QWidget window;
    // StartupProbe finds the window on X by this exact title; with another one it would wait out
    // its 20-second limit.
    window.setWindowTitle("Bare");
    window.setGeometry(188, 161, 489, 161);
    QFont font("MS Sans Serif");
    // A size in pixels keeps the text the same height whatever the screen's DPI.
    font.setPixelSize(11);
    window.setFont(font);

    auto* left = Place<QGroupBox>(&window, "Application Tooltip", 0, 0, 169, 161);
    Place<QPushButton>(left, "Colore", 8, 24, 145, 25);
    Place<QPushButton>(left, "Durata", 8, 56, 145, 25);
    Place<QPushButton>(left, "Annulla", 8, 128, 145, 25);
    Place<QCheckBox>(left, "Tooltip grafico", 8, 88, 145, 17);

    // Starts where the left box ends: 169 + 320 fills the window's width of 489.
    auto* right = Place<QGroupBox>(&window, "Tooltip di evento", 169, 0, 320, 161);
    Place<QPushButton>(right, "Colore", 8, 40, 113, 25);
    Place<QPushButton>(right, "Durata", 8, 72, 113, 25);
    Place<QPushButton>(right, "Annulla", 8, 128, 113, 25);
    Panel(right, "ToolTip BLU", 128, 40, 185, 48);
    Panel(right, "ToolTip Verde", 128, 96, 185, 57);
    Place<QCheckBox>(right, "Usa tooltip da evento", 8, 16, 305, 17);
    Place<QCheckBox>(right, "Tooltip grafico", 8, 104, 113, 17);

    window.show();
    return application.exec();
}
