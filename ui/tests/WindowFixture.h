#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "ui/Unit1.h"
#include "ui/tests/ModalScript.h"
#include "ui/tests/QStringPrinter.h"

class QAction;
class QPushButton;
class TFastLineSeries;

using Points = std::vector<std::pair<double, double>>;

// A fresh, shown main window and a scratch folder for array files.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Click(QPushButton* button);
    // Triggers a menu item while `steps` answer, in turn, the dialogs it opens.
    void Trigger(QAction* item, std::initializer_list<ModalScript::Step> steps);

    QString PathOf(const QString& name) const;
    static QByteArray ReadBytes(const QString& path);
    static void WriteBytes(const QString& path, const QByteArray& bytes);
    static Points PointsOf(const TFastLineSeries& series);
    // The array file a save writes after one "実行".
    static QByteArray PlottedFile();

    std::unique_ptr<TForm1> window;
    QTemporaryDir folder;
};
