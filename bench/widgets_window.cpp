// widgets_window WIDTH HEIGHT GENRES ENTRIES [X Y]: a window of that client
// size showing the main window's widgets, with its Japanese texts, font and
// colours, the lists holding what bench/seed_data's file lists first -- and
// nothing of the program: no data file, keyring, platform, timers or icon.
// The floor of start-up: what showing these widgets costs on this display.

#include "seed_names.h"

#include "mainwindow/mainform_design.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace D = palquin::mainwindow::design;
using palquin::widgets::placeTwips;

namespace {

void colour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    palquin::widgets::setColour(w, role, c);
    w->setAutoFillBackground(true);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int genres = args.value(3, QStringLiteral("4")).toInt();
    const int entries = args.value(4, QStringLiteral("12")).toInt();

    QWidget window;
    window.setWindowTitle(D::kCaption);
    window.setFont(palquin::widgets::gothicFont(9));
    colour(&window, QPalette::Window, D::kBackground);

    auto* frame = new QFrame(&window);
    placeTwips(frame, D::kFraSettei);
    auto* temae = new QCheckBox(D::kTemaeText, frame);
    placeTwips(temae, D::kTemae);
    colour(temae, QPalette::Window, D::kCheckBoxGrey);
    auto* jidou = new QCheckBox(D::kJidouText, frame);
    placeTwips(jidou, D::kJidou);
    colour(jidou, QPalette::Window, D::kCheckBoxGrey);
    jidou->setChecked(true);
    auto* settei = new QPushButton(D::kCsetteiText, frame);
    placeTwips(settei, D::kCsettei);
    colour(settei, QPalette::Button, D::kLightCyan);

    auto* idLabel = new QLabel(D::kLabelIdText, &window);
    placeTwips(idLabel, D::kLabelId);
    idLabel->adjustSize();
    auto* id = new QLineEdit(&window);
    placeTwips(id, D::kViewId);
    auto* passLabel = new QLabel(D::kLabPassText, &window);
    placeTwips(passLabel, D::kLabPass);
    passLabel->adjustSize();
    QLineEdit* pass = new palquin::widgets::SecretLineEdit(&window);
    placeTwips(pass, D::kViewPass);
    for (QLineEdit* box : {id, pass})
        palquin::widgets::setColour(box, QPalette::Base, D::kPaleYellow);

    auto* genreList = new QListWidget(&window);
    placeTwips(genreList, D::kLName);
    for (int g = 1; g <= genres; ++g)
        genreList->addItem(palquin::bench::genreName(g));
    genreList->setCurrentRow(0);
    auto* entryList = new QListWidget(&window);
    placeTwips(entryList, D::kList);
    entryList->setFont(palquin::widgets::gothicFont(11.25));
    for (int i = 0; i < entries; ++i)
        entryList->addItem(palquin::bench::entryName(1, i));

    window.resize(args.value(1, QStringLiteral("300")).toInt(),
                  args.value(2, QStringLiteral("400")).toInt());
    if (args.size() > 6)
        window.move(args.at(5).toInt(), args.at(6).toInt());
    window.show();
    return app.exec();
}
