#include "settings/Jsettei.h"

#include "about/artwork.h"
#include "about/ver.h"
#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "data/pass.h"
#include "log/log.h"
#include "platform/platform.h"
#include "settings/Jsettei_design.h"
#include "settings/ask.h"
#include "settings/genre_store.h"
#include "settings/text_limits.h"
#include "settings/web_page.h"
#include "widgets/listbox.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"
#include "widgets/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <utility>

namespace palquin::settings {

using ini::ReadIni;
using ini::WriteIni;
namespace L = layout;
namespace D = design;

namespace {

std::function<void()>& mainWindowOpener()
{
    static std::function<void()> opener;
    return opener;
}

using widgets::setColour;
using widgets::toPixels;

// Key code of a key press as the handlers take it: Enter, the main one or the
// keypad's, is 13.
int keyCodeOf(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return 13;
    return event->key();
}

}  // namespace

Jsettei::Jsettei(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    buildControls();
    connect(&pass::keyEvents(), &pass::KeyEvents::keySettled, this, &Jsettei::keySettled);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!now)
            cameFromOutside_ = true;
        else if (now != windowHandle())
            cameFromOutside_ = false;
    });
}

Jsettei::~Jsettei() = default;

void Jsettei::setMainWindowOpener(std::function<void()> opener)
{
    mainWindowOpener() = std::move(opener);
}

// --- Controls -------------------------------------------------------------

QPushButton* Jsettei::button(const QString& text, const QRectF& twips)
{
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    widgets::placeTwips(b, twips);
    return b;
}

QPushButton* Jsettei::pinkButton(const QString& text, const QRectF& twips)
{
    QPushButton* b = button(text, twips);
    setColour(b, QPalette::Button, D::kPink);
    b->setAutoFillBackground(true);
    return b;
}

QLineEdit* Jsettei::textBox(const QRectF& twips, QLineEdit* box)
{
    if (!box)
        box = new QLineEdit(this);
    widgets::placeTwips(box, twips);
    setColour(box, QPalette::Base, D::kWhite);
    setColour(box, QPalette::Text, D::kBlack);
    box->installEventFilter(this);
    return box;
}

void Jsettei::buildControls()
{
    setWindowTitle(D::kCaption);
    setWindowIcon(about::programIcon());
    setFont(widgets::gothicFont(D::kWindowPointSize));

    // Made first, so that it lies behind the genre controls placed over it.
    Frame1_ = new QGroupBox(D::kFrame1Text, this);
    widgets::placeTwips(Frame1_, D::kFrame1);

    LName_ = new widgets::ListBox(this);
    widgets::placeTwips(LName_, D::kLName);
    setColour(LName_, QPalette::Base, D::kWhite);
    setColour(LName_, QPalette::Text, D::kBlack);
    CLtuika_ = button(D::kCLtuikaText, D::kCLtuika);
    CNamehenkou_ = button(D::kCNamehenkouText, D::kCNamehenkou);
    CLsakujo_ = button(D::kCLsakujoText, D::kCLsakujo);
    CLup_ = button(D::kUpText, D::kCLup);
    CLdown_ = button(D::kDownText, D::kCLdown);
    Ttuika_ = textBox(D::kTtuika);
    Command1_ = button(D::kCommand1Text, D::kCommand1);
    Cver_ = button(D::kCverText, D::kCver);
    Command3_ = button(D::kCommand3Text, D::kCommand3);

    Label1_ = new QLabel(D::kLabel1Text, this);
    widgets::placeTwips(Label1_, D::kLabel1);
    Label1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    list_ = new widgets::ListBox(this);
    widgets::placeTwips(list_, D::kList);
    list_->setFont(widgets::gothicFont(D::kListPointSize));
    setColour(list_, QPalette::Base, D::kWhite);
    Cup_ = pinkButton(D::kUpText, D::kCup);
    Cdown_ = pinkButton(D::kDownText, D::kCdown);
    Callup_ = pinkButton(D::kCallupText, D::kCallup);
    Calldown_ = pinkButton(D::kCalldownText, D::kCalldown);
    Csakujo_ = pinkButton(D::kCsakujoText, D::kCsakujo);
    Csclear_ = pinkButton(D::kCsclearText, D::kCsclear);

    Label2_[3] = new QLabel(D::kLabel2_3Text, this);
    widgets::placeTwips(Label2_[3], D::kLabel2_3);
    Label2_[3]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2_[3]->setAutoFillBackground(true);
    setColour(Label2_[3], QPalette::Window, D::kHeadingGrey);
    setColour(Label2_[3], QPalette::WindowText, palette().color(QPalette::HighlightedText));

    Label2_[0] = new QLabel(D::kLabel2_0Text, this);
    widgets::placeTwips(Label2_[0], D::kLabel2_0);
    Tuika_Name_ = textBox(D::kTuikaName);
    Label2_[1] = new QLabel(D::kLabel2_1Text, this);
    widgets::placeTwips(Label2_[1], D::kLabel2_1);
    Tuika_ID_ = textBox(D::kTuikaId);
    Ctuika_ = pinkButton(D::kCtuikaText, D::kCtuika);
    Label2_[2] = new QLabel(D::kLabel2_2Text, this);
    widgets::placeTwips(Label2_[2], D::kLabel2_2);
    Tuika_Pass_ = new widgets::SecretLineEdit(this);
    textBox(D::kTuikaPass, Tuika_Pass_);
    Chenkou_ = pinkButton(D::kChenkouText, D::kChenkou);
    Command2_ = pinkButton(D::kCommand2Text, D::kCommand2);
    for (int n = 0; n < 3; ++n)
        Label2_[n]->adjustSize();

    // What a screen reader says each control is; the others say their caption.
    const struct {
        QWidget* control;
        QString name, description;
    } spoken[] = {
        {LName_, D::kLNameName, {}},
        {list_, D::kListName, {}},
        {Ttuika_, D::kTtuikaName, D::kTtuikaDescription},
        {Tuika_Name_, D::kTuikaNameName, D::kTuikaNameDescription},
        {Tuika_ID_, D::kLabel2_1Text, D::kTuikaIdDescription},
        {Tuika_Pass_, D::kLabel2_2Text, {}},  // described by its length
        {CLtuika_, D::kCLtuikaName, {}},
        {CNamehenkou_, D::kCNamehenkouName, {}},
        {CLsakujo_, D::kCLsakujoName, {}},
        {CLup_, D::kCLupName, {}},
        {CLdown_, D::kCLdownName, {}},
        {Cup_, D::kCupName, {}},
        {Cdown_, D::kCdownName, {}},
        {Callup_, D::kCallupName, {}},
        {Calldown_, D::kCalldownName, {}},
        {Csakujo_, D::kCsakujoName, {}},
        {Csclear_, D::kCsclearName, {}},
        {Ctuika_, D::kCtuikaName, {}},
        {Chenkou_, D::kChenkouName, {}},
        {Command1_, {}, D::kCommand1Description},
        {Cver_, {}, D::kCverDescription},
        {Command3_, {}, D::kCommand3Description},
    };
    for (const auto& say : spoken) {
        if (!say.name.isEmpty())
            say.control->setAccessibleName(say.name);
        if (!say.description.isEmpty())
            say.control->setAccessibleDescription(say.description);
    }

    // Nothing typed may be changed or cut on its way to the file.
    limitToDataFile(Ttuika_);
    limitToDataFile(Tuika_Name_);
    limitToDataFile(Tuika_ID_);
    limitToPass(Tuika_Pass_);

    // Each control carries its name from docs/glossary.md as its object
    // name, by which the tests find it.
    const std::pair<QWidget*, const char*> names[] = {
        {Frame1_, "Frame1"},       {LName_, "LName"},
        {CLtuika_, "CLtuika"},     {CNamehenkou_, "CNamehenkou"},
        {CLsakujo_, "CLsakujo"},   {CLup_, "CLup"},
        {CLdown_, "CLdown"},       {Ttuika_, "Ttuika"},
        {Command1_, "Command1"},   {Cver_, "Cver"},
        {Command3_, "Command3"},   {Label1_, "Label1"},
        {list_, "list"},           {Cup_, "Cup"},
        {Cdown_, "Cdown"},         {Callup_, "Callup"},
        {Calldown_, "Calldown"},   {Csakujo_, "Csakujo"},
        {Csclear_, "Csclear"},     {Label2_[0], "Label2(0)"},
        {Label2_[1], "Label2(1)"}, {Label2_[2], "Label2(2)"},
        {Label2_[3], "Label2(3)"}, {Tuika_Name_, "Tuika_Name"},
        {Tuika_ID_, "Tuika_ID"},   {Tuika_Pass_, "Tuika_Pass"},
        {Ctuika_, "Ctuika"},       {Chenkou_, "Chenkou"},
        {Command2_, "Command2"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    const QList<QWidget*> focusOrder = {
        LName_,   CLtuika_, CNamehenkou_, CLsakujo_, CLup_,       CLdown_,
        Ttuika_,  list_,    Cup_,         Cdown_,    Callup_,     Calldown_,
        Csakujo_, Csclear_, Tuika_Name_,  Tuika_ID_, Tuika_Pass_, Command2_,
        Ctuika_,  Chenkou_, Command1_,    Cver_,     Command3_};
    for (int i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    LName_->setFocus();

    LName_->setClickHandler([this] { LName_Click(); });
    list_->setClickHandler([this] { list_Click(); });
    connect(Command1_, &QPushButton::clicked, this, &Jsettei::Command1_Click);
    connect(Cver_, &QPushButton::clicked, this, &Jsettei::Cver_Click);
    connect(Command3_, &QPushButton::clicked, this, &Jsettei::Command3_Click);
    connect(Ctuika_, &QPushButton::clicked, this, &Jsettei::Ctuika_Click);
    connect(Chenkou_, &QPushButton::clicked, this, &Jsettei::Chenkou_Click);
    connect(Csakujo_, &QPushButton::clicked, this, &Jsettei::Csakujo_Click);
    connect(Csclear_, &QPushButton::clicked, this, &Jsettei::Csclear_Click);
    connect(Command2_, &QPushButton::clicked, this, &Jsettei::Command2_Click);
    connect(Cup_, &QPushButton::clicked, this, &Jsettei::Cup_Click);
    connect(Cdown_, &QPushButton::clicked, this, &Jsettei::Cdown_Click);
    connect(Callup_, &QPushButton::clicked, this, &Jsettei::Callup_Click);
    connect(Calldown_, &QPushButton::clicked, this, &Jsettei::Calldown_Click);
    connect(CLtuika_, &QPushButton::clicked, this, &Jsettei::CLtuika_Click);
    connect(CNamehenkou_, &QPushButton::clicked, this, &Jsettei::CNamehenkou_Click);
    connect(CLsakujo_, &QPushButton::clicked, this, &Jsettei::CLsakujo_Click);
    connect(CLup_, &QPushButton::clicked, this, &Jsettei::CLup_Click);
    connect(CLdown_, &QPushButton::clicked, this, &Jsettei::CLdown_Click);

    setFixedSize(toPixels(D::kClientWidth), toPixels(D::kClientHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
}

// --- Load, activation, the two lists ----------------------------------------

QString Jsettei::genreSection() const { return L::genreSection(currentGenre_); }

void Jsettei::Form_Load()
{
    currentGenre_ = 1;
    entryChosen_ = false;
    shown_ = ini::fileVersionNow();
    listGenres();
    if (!LName_->select(0))
        currentGenre_ = 0;  // no genre to make current
}

void Jsettei::listGenres()
{
    // A count that is there but no number lists nothing; the first start
    // (no count yet) lists nothing as well, and genres can be made.
    const int n = readGenreCount().value_or(0);
    LName_->addItemTexts(shownNames(L::kSettei, L::genreNameKeys(n)));
}

QStringList Jsettei::shownNames(const QString& section, const QStringList& keys, QList<bool>* cut)
{
    QList<bool> wasCut;
    QStringList names = ini::ReadIniList(section, keys, &wasCut);
    for (qsizetype j = 0; j < names.size(); ++j) {
        if (wasCut[j])
            names[j] += D::kCutMark;
    }
    if (cut)
        *cut = wasCut;
    return names;
}

bool Jsettei::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (!activatedOnce_ || !cameFromOutside_)
            Form_Activate();
        activatedOnce_ = true;
        cameFromOutside_ = false;
    }
    return QWidget::event(event);
}

void Jsettei::Form_Activate()
{
    if (about::isVisible())
        about::close();
}

void Jsettei::LName_Click()
{
    list_->clearItems();
    entryChosen_ = false;
    currentGenre_ = LName_->listIndex() + 1;
    if (currentGenre_ < 1)
        return;
    const QString section = genreSection();
    // A damaged count lists nothing, and every operation that needs it then
    // writes nothing.
    const auto kazu = readKazu(section);
    if (!kazu)
        return;
    list_->addItemTexts(shownNames(section, L::entryNameKeys(*kazu + 1)));
}

void Jsettei::list_Click()
{
    const int s = list_->listIndex();
    if (s < 0 || currentGenre_ < 1)
        return;
    showStoredEntry(s);
    entryChosen_ = true;
}

void Jsettei::showStoredEntry(int i)
{
    const QString section = genreSection();
    FilledEntry filled{currentGenre_, i, false, false, {}, {}};
    filled.id = ReadIni(section, L::entryIdKey(i), &filled.idCut);
    const QString storedPass = ReadIni(section, L::entryPassKey(i));
    filled.name = ReadIni(section, L::entryNameKey(i), &filled.nameCut);
    filled_ = filled;
    Tuika_ID_->setText(filled.id);
    Tuika_ID_->setToolTip(filled.idCut ? D::kShownCut : QString());
    showStoredPass(storedPass, {filled.name, filled.id});
    Tuika_Name_->setText(filled.name);
    Tuika_Name_->setToolTip(filled.nameCut ? D::kShownCut : QString());
}

bool Jsettei::keepsCutValue(const QLineEdit* box, int entry) const
{
    if (filled_.genre != currentGenre_ || filled_.entry != entry)
        return false;
    if (box == Tuika_Name_)
        return filled_.nameCut && box->text() == filled_.name;
    if (box == Tuika_ID_)
        return filled_.idCut && box->text() == filled_.id;
    return false;
}

bool Jsettei::saveAction(const std::function<void()>& writes, Told told)
{
    const QString typed[] = {Ttuika_->text(), Tuika_Name_->text(), Tuika_ID_->text(),
                             Tuika_Pass_->text()};
    const int genre = currentGenre_;
    const int entry = entryChosen_ ? list_->listIndex() : -1;

    ini::Action action(shown_);
    writes();
    const int error = action.finish();
    if (error == 0) {
        shown_ = ini::fileVersionNow();
        return true;
    }
    showFileAgain(genre, entry);
    Ttuika_->setText(typed[0]);
    Tuika_Name_->setText(typed[1]);
    Tuika_ID_->setText(typed[2]);
    Tuika_Pass_->setText(typed[3]);
    if (told == Told::Later)
        widgets::showNoticeLater(this, ini::saveFailureMessage(error));
    else
        widgets::showNotice(this, ini::saveFailureMessage(error));
    return false;
}

void Jsettei::showFileAgain(int genre, int entry)
{
    shown_ = ini::fileVersionNow();
    LName_->clearItems();
    list_->clearItems();
    entryChosen_ = false;
    listGenres();
    currentGenre_ = 0;
    if (!LName_->select(genre >= 1 && genre <= LName_->listCount() ? genre - 1 : 0))
        currentGenre_ = 0;
    if (entry >= 0 && entry < list_->listCount())
        list_->select(entry);
}

void Jsettei::showStoredPass(const QString& stored, const pass::Entry& entry)
{
    const pass::Opened opened = pass::UnprotectPass(stored, entry);
    const bool waiting = opened.problem == pass::Problem::OpenKeyPending;
    waitingPass_ = waiting ? stored : QString();
    waitingEntry_ = entry;
    Tuika_Pass_->setPlaceholderText(waiting ? widgets::kPassWaiting : QString());
    Tuika_Pass_->setText(opened.pass);
    // Not modal: this runs nested inside deletions and moves.
    if (!waiting && opened.problem != pass::Problem::None)
        widgets::showNoticeOnce(this, pass::problemMessage(opened.problem));
}

void Jsettei::keySettled()
{
    if (waitingPass_.isEmpty())
        return;
    // Only into boxes that still show the entry: not typed in, not emptied.
    if (Tuika_Pass_->text().isEmpty() && !Tuika_Name_->text().isEmpty())
        return showStoredPass(waitingPass_, waitingEntry_);
    waitingPass_.clear();
    Tuika_Pass_->setPlaceholderText(QString());
}

void Jsettei::sealTypedPass(std::function<void(const QString& storedPass)> write)
{
    // The keyring may take its time, or wait for the user at its unlock
    // prompt: the window stays live but takes no edit until the seal ends.
    setEditing(false);
    QPointer<Jsettei> self(this);
    // Bound to the name and ID that the write stores, as they will read
    // back, which is what every reader opens it with: their boxes take no
    // edit until it has run.
    const pass::Entry entry{ini::AsStored(Tuika_Name_->text()), ini::AsStored(Tuika_ID_->text())};
    pass::ProtectPass(Tuika_Pass_->text(), entry, [self, write](const pass::Protected& sealed) {
        if (!self)
            return;
        self->setEditing(true);
        // The keyring's job is still on its way out: a box that waited for
        // the user here would hold it, and the key, up meanwhile.
        if (!sealed.stored)
            return widgets::showNoticeLater(self, pass::problemMessage(sealed.problem));
        write(*sealed.stored);
    });
}

void Jsettei::setEditing(bool on)
{
    sealing_ = !on;
    if (!on)
        focusBeforeSeal_ = focusWidget();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel*>(control) && control != Frame1_)
            control->setEnabled(on);
    }
    if (on && focusBeforeSeal_)
        focusBeforeSeal_->setFocus(Qt::OtherFocusReason);
}

// --- Closing and the three buttons of the frame ------------------------------

void Jsettei::Command1_Click() { close(); }

void Jsettei::closeEvent(QCloseEvent* event)
{
    // The entry being sealed is written when the seal ends; the keyring's
    // bound keeps that wait short.
    if (sealing_) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        if (mainWindowOpener())
            mainWindowOpener()();
        writeBackList();
    }
    event->accept();
}

void Jsettei::writeBackList()
{
    // Without a current genre, or with a damaged count, `list` mirrors no
    // section: writing it would change the file instead of restating it.
    if (currentGenre_ < 1)
        return;
    const QString section = genreSection();
    if (!readKazu(section))
        return;
    const int n = list_->listCount();
    const QStringList keys = L::entryNameKeys(n);
    ini::Action action(shown_);
    // A name shown cut, as the list still shows it, is left as it is in
    // the file: written back, it would be cut there.
    QList<bool> cut;
    const QStringList inFile = shownNames(section, keys, &cut);
    for (int i = 0; i < n; ++i) {
        const QString item = list_->itemText(i);
        if (!cut[i] || item != inFile[i])
            WriteIni(section, keys[i], item);
    }
    L::writeKazu(section, n - 1);
    // The window is closing: nothing to show again, but the user is told;
    // a file changed from outside keeps the change, and every edit of the
    // window is saved already.
    const int error = action.finish();
    if (error == ini::kChangedOutside)
        qCInfo(logFile,
               "date.ini changed while the settings window was open: its list is not written back");
    else if (error)
        widgets::showNotice(this, ini::saveFailureMessage(error));
}

void Jsettei::Cver_Click() { about::open(); }

void Jsettei::Command3_Click()
{
    const QUrl url = webPageAddress();
    if (!url.isEmpty())
        platform::browser().openUrl(url);
}

// --- Keys --------------------------------------------------------------------

bool Jsettei::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int keyCode = keyCodeOf(static_cast<QKeyEvent*>(event));
        // The key is not consumed: the box handles it as it would anyway.
        if (watched == Ttuika_)
            Ttuika_KeyDown(keyCode);
        else if (watched == Tuika_Name_ || watched == Tuika_ID_ || watched == Tuika_Pass_)
            Tuika_KeyDown(static_cast<QLineEdit*>(watched), keyCode);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace palquin::settings
