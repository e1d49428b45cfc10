// Draws the main window into a PNG file, without a display unless a
// platform is named: after a click on "実行", or after the steps given.
//   window-picture <file.png> [step...]
//     plot | clear                  a click on 実行 or クリア
//     left:X0,Y0,X1,Y1              a drag on the chart with the left button
//     right:X0,Y0,X1,Y1             the same with the right button
//   window-picture --where          the chart's place in the window: X Y
//   window-picture --grab <window id> <file.png>
//                                   what the X server shows of a window
//   window-picture --same <a.png> <b.png> X Y WIDTH HEIGHT
//                                   exit 0 when both show the same there
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "ui/TApplication.h"
#include "ui/Unit1.h"
#include "ui/chart/TChart.h"

namespace {

void Send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A drag in the chart's pixels, with a few moves between press and release.
bool Drag(TChart* chart, const QString& step) {
    const Qt::MouseButton button = step.startsWith(QLatin1String("left:")) ? Qt::LeftButton : Qt::RightButton;
    const QStringList numbers = step.mid(step.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','));
    if (numbers.size() != 4) return false;
    const QPoint from(numbers[0].toInt(), numbers[1].toInt()), to(numbers[2].toInt(), numbers[3].toInt());
    Send(chart, QEvent::MouseButtonPress, button, button, from);
    for (int i = 1; i <= 4; ++i) Send(chart, QEvent::MouseMove, Qt::NoButton, button, from + (to - from) * i / 4);
    Send(chart, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    return true;
}

int Grab(const char* window, const char* file) {
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(std::strtoull(window, nullptr, 0));
    return !picture.isNull() && picture.save(QString::fromLocal8Bit(file), "PNG") ? 0 : 1;
}

int Same(char* argv[]) {
    const QRect region(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    const QImage a = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
    if (!a.rect().contains(region) || !b.rect().contains(region)) return 1;
    return a.copy(region) == b.copy(region) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    if (argc == 8 && std::strcmp(argv[1], "--same") == 0) return Same(argv);
    if (argc == 4 && std::strcmp(argv[1], "--grab") == 0) return Grab(argv[2], argv[3]);
    const bool where = argc == 2 && std::strcmp(argv[1], "--where") == 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-picture <file.png> [plot|clear|left:X0,Y0,X1,Y1|right:X0,Y0,X1,Y1]...\n");
        return 2;
    }
    application.Initialize();
    application.CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
    if (where) {
        const QPoint chart = Form1->Chart1->mapTo(Form1, QPoint(0, 0));
        std::printf("%d %d\n", chart.x(), chart.y());
        return 0;
    }
    QStringList steps;
    for (int i = 2; i < argc; ++i) steps.append(QString::fromLocal8Bit(argv[i]));
    if (steps.isEmpty()) steps.append(QStringLiteral("plot"));
    for (const QString& step : steps) {
        if (step == QLatin1String("plot"))
            Form1->Button1->click();
        else if (step == QLatin1String("clear"))
            Form1->Button2->click();
        else if (!Drag(Form1->Chart1, step)) {
            std::fprintf(stderr, "window-picture: unknown step %s\n", qPrintable(step));
            return 2;
        }
        QApplication::processEvents();
    }
    if (!Form1->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "window-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
