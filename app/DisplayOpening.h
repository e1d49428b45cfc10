#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

// Watches Qt's messages while the application object opens the display.
// When no platform can open one, Qt's warnings and its abort give way to
// our one line and exit status 1. Otherwise the warnings held back are
// passed on, as Qt would have shown them, once Opened() is called.
class DisplayOpening {
public:
    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    void Opened();

    // The one line, on stderr.
    static void SayNoDisplay(const char* reason);

private:
    struct Message {
        QtMsgType type;
        std::string file, function, category;
        int line;
        QString text;
    };

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler previous_ = nullptr;
    bool watching_ = true;
    std::vector<Message> held_;
};
