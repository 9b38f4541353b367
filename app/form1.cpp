#include "form1.h"

#include "accessible_window.h"
#include "colours.h"
#include "contrast.h"
#include "desktop.h"
#include "group_frame.h"
#include "layer_texts.h"
#include "play_request.h"
#include "scene.h"
#include "wave_out.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstring>
#include <optional>

using GlobalModule::DeviceID;

namespace {

// The client area's designed place and size on the screen, in twips.
constexpr double kFormLeft = 2292;
constexpr double kFormTop = 1668;
constexpr double kFormWidth = 4968;
constexpr double kFormHeight = 8940;

// A desktop colour comes with the desktop's text colour; on one of the
// window's own (the distance readout's white and its alarm colour) the
// text takes a colour that stays readable, the desktop's where it does.
void SetBackColor(QWidget* widget, uint32_t stored)
{
    const QPalette desktop = QApplication::palette();
    QPalette palette = widget->palette();
    const QColor back = Colours::FromStored(stored, desktop);
    palette.setColor(QPalette::Window, back);
    if (!Colours::IsDesktopColour(stored)) {
        const QPalette::ColorRole text = widget->foregroundRole();
        palette.setColor(text, Contrast::ReadableTextOn(back, desktop.color(text)));
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A caption: opaque in the button-face colour, text at the top left.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBackColor(label, Colours::kButtonFace);
    return label;
}

// A readout: sunken, on the window background, text centred across its
// box and at the top, level with the captions beside it.
QLabel* MakeReadout(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // QLabel would set a framed text off the top by half an "x".
    label->setIndent(0);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetBackColor(label, Colours::kWindowBackground);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

ComboBox* MakeCombo(QWidget* parent, const char* name, ComboBox::Kind kind)
{
    auto* combo = new ComboBox(kind, parent);
    combo->setObjectName(QString::fromUtf8(name));
    return combo;
}

// For assistive technology a list is labelled by its caption and named
// with the caption's words, as is an editable list's edit field, where a
// screen reader finds the entry it shows.
void LabelWith(ComboBox* list, QLabel* caption)
{
    caption->setBuddy(list);
    // "Sound file:" names "Sound file"; French sets a no-break space before
    // its colon.
    QString name = caption->text();
    while (name.endsWith(QLatin1Char(':')) || (!name.isEmpty() && name.back().isSpace()))
        name.chop(1);
    list->setAccessibleName(name);
    if (QLineEdit* edit = list->lineEdit())
        edit->setAccessibleName(name);
}

// The desktop's font at another size.
QFont DesktopFontOfSize(double points)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

// A device list entry: the device number with a leading space, " - " and
// the name up to its NUL within the record's 32 bytes.
QString DeviceEntry(int32_t device, const WAVEOUTCAPSA& caps)
{
    const std::size_t length = strnlen(caps.szPname, sizeof caps.szPname);
    return QStringLiteral(" %1 - ").arg(device) + QString::fromUtf8(caps.szPname, static_cast<qsizetype>(length));
}

// The capability record as the device list asks for it: its fields without
// the 2-byte reserved one.
constexpr uint32_t kCapsSize = 50;

}  // namespace

Form1::Form1()
{
    static const bool accessible = (QAccessible::installFactory(AccessibleWindow), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(LayerTexts::ProgramTitle());
    setWindowIcon(Desktop::ProgramIcon());
    SetBackColor(this, Colours::kActiveBorder);
    PlaceWindow();

    // The controls are made in the font that the layout is likely to fit,
    // so that no caption is laid out in a font that is then not shown.
    setFont(DesktopFontOfSize(LikelyFontSize(QApplication::font().pointSizeF())));
    CreateControls();
    SetFocusOrder();
    FitFont();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.OnTick([this] {
        if (!unloaded_)
            Timer1_Timer();
    });
    Timer1.SetInterval(1000);
    Timer1.SetEnabled(true);

    GlobalModule::SetHost(this);
}

Form1::~Form1()
{
    // Once this returns, no arrival is being posted to this window; one
    // already posted goes with the window.
    waveOutSetArrivalCallback(nullptr, 0);
    GlobalModule::SetHost(nullptr);
}

void Form1::PlaceWindow()
{
    const DesktopMeasures desktop = MeasureDesktop(screen());
    scale_ = ScaleFor(desktop, QSizeF(kFormWidth, kFormHeight));
    const QRect client = scale_.Box(kFormLeft, kFormTop, kFormWidth, kFormHeight);
    const QSize designed = TwipsScale().Box(kFormLeft, kFormTop, kFormWidth, kFormHeight).size();
    setGeometry(QRect(PlaceWithin(client, desktop.available, designed), client.size()));
}

void Form1::Place(QWidget* widget, double left, double top, double width, double height) const
{
    widget->setGeometry(scale_.Box(left, top, width, height));
}

void Form1::CreateControls()
{
    // The captions' boxes are fixed and the window's font is fitted to them:
    // a translation too wide for its box makes the whole window's font
    // smaller, so translators pick forms that fit.
    //: The caption before the list of warning sounds (a narrow box).
    Label2 = MakeLabel(this, "Label2", tr("Sound file:"));
    Place(Label2, 120, 180, 852, 252);
    Combo1 = MakeCombo(this, "Combo1", ComboBox::Kind::PickOnly);
    Place(Combo1, 960, 150, 2772, 288);
    //: The button that opens a file dialog to add a warning sound to the list (a narrow button).
    Command2 = MakeButton(this, "Command2", tr("Browse..."));
    Place(Command2, 3840, 120, 972, 372);

    Picture1 = new DrawingArea(this, scale_);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    //: What a screen reader calls the drawing area where the user drags the obstacle around the car.
    Picture1->setAccessibleName(tr("Obstacle position"));
    Place(Picture1, 120, 600, 4692, 6492);

    //: The caption before the readout of the gap between obstacle and car.
    Label1 = MakeLabel(this, "Label1", tr("Distance from obstacle :"));
    Place(Label1, 120, 7260, 1812, 252);
    DistanceLabel = MakeReadout(this, "DistanceLabel");
    Place(DistanceLabel, 1920, 7260, 615, 255);
    //: The unit after the distance readout.
    Label3 = MakeLabel(this, "Label3", tr("mm"));
    Place(Label3, 2640, 7260, 492, 252);
    //: The button that ends the program at once (a narrow button).
    Command1 = MakeButton(this, "Command1", tr("Exit"));
    Place(Command1, 3840, 7200, 972, 255);

    //: The caption before the readout of where the obstacle is across the car's width, in percent.
    Label8 = MakeLabel(this, "Label8", tr("Left - Right balance :"));
    Place(Label8, 120, 7560, 1815, 255);
    BalanceLabel = MakeReadout(this, "BalanceLabel");
    Place(BalanceLabel, 1920, 7560, 615, 255);
    //: The caption before the zone readout: whether the obstacle is in front of, behind or beside the car.
    Label7 = MakeLabel(this, "Label7", tr("Front - Rear flag :"));
    Place(Label7, 2640, 7560, 1455, 255);
    PanLabel = MakeReadout(this, "PanLabel");
    Place(PanLabel, 4200, 7560, 615, 255);

    CreateFrame1();
    LabelWith(Combo1, Label2);
    LabelWith(Combo3, Label10);
    LabelWith(Combo4, Label11);

    // Present for the device list and the test sound, never shown.
    Combo2 = MakeCombo(this, "Combo2", ComboBox::Kind::Editable);
    Place(Combo2, 1440, 8040, 3375, 288);
    Combo2->hide();
    //: A button that plays the chosen warning sound once (never shown).
    Command3 = MakeButton(this, "Command3", tr("Test Sound"));
    Place(Command3, 120, 8040, 1095, 315);
    Command3->hide();

    // Controls with a window of their own lie above the window's labels.
    for (QWidget* windowed : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Command2),
                              static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Command1),
                              static_cast<QWidget*>(Frame1)})
        windowed->raise();

    connect(Picture1, &DrawingArea::MouseDown, this, &Form1::Picture1_MouseDown);
    connect(Picture1, &DrawingArea::MouseMove, this, &Form1::Picture1_MouseMove);
    connect(Picture1, &DrawingArea::MouseUp, this, &Form1::Picture1_MouseUp);
    connect(Picture1, &DrawingArea::ArrowKey, this, &Form1::Picture1_ArrowKey);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

void Form1::CreateFrame1()
{
    //: The frame round the two lists of sound cards.
    Frame1 = new GroupFrame(tr("Sound Card Settings"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Place(Frame1, 0, 7920, 4932, 972);
    //: The caption before the list of the sound card that warns of an obstacle in front of the car.
    Label10 = MakeLabel(Frame1, "Label10", tr("Front Sound Card"));
    Place(Label10, 120, 300, 1332, 252);
    Combo3 = MakeCombo(Frame1, "Combo3", ComboBox::Kind::Editable);
    Place(Combo3, 1440, 240, 3375, 288);
    //: The caption before the list of the sound card that warns of an obstacle behind the car.
    Label11 = MakeLabel(Frame1, "Label11", tr("Rear Sound Card"));
    Place(Label11, 120, 636, 1332, 252);
    Combo4 = MakeCombo(Frame1, "Combo4", ComboBox::Kind::Editable);
    Place(Combo4, 1440, 600, 3375, 288);
    Combo3->raise();
    Combo4->raise();
}

void Form1::SetFocusOrder()
{
    QWidget::setTabOrder(Picture1, Command1);
    QWidget::setTabOrder(Command1, Combo1);
    QWidget::setTabOrder(Combo1, Command2);
    QWidget::setTabOrder(Command2, Combo4);
    QWidget::setTabOrder(Combo4, Combo3);
}

void Form1::FitFont()
{
    // One set of metrics for each size tried.
    std::optional<QFontMetrics> metrics;
    double measured = 0;
    const auto measure = [&](const QString& text, double points) {
        if (!metrics || points != measured) {
            metrics.emplace(DesktopFontOfSize(points));
            measured = points;
        }
        return TextExtent{metrics->horizontalAdvance(text), metrics->height()};
    };
    const QFont fitted = DesktopFontOfSize(FitFontSize(QApplication::font().pointSizeF(), CaptionBoxes(), measure));
    if (fitted != font())
        setFont(fitted);
}

// Every caption with the room that its box gives it.
std::vector<CaptionBox> Form1::CaptionBoxes() const
{
    static constexpr int kButtonMargin = 6;
    std::vector<CaptionBox> captions;
    for (const QLabel* label : findChildren<QLabel*>())
        captions.push_back({label->text(), label->contentsRect().width(), label->height()});
    for (const QPushButton* button : findChildren<QPushButton*>())
        captions.push_back({button->text(), button->width() - kButtonMargin, 0});
    captions.push_back({Frame1->title(), Frame1->CaptionRoom(), 0});
    const Scene::Object* areaCaption = Scene::Find("Label5");
    captions.push_back({Scene::CaptionText(*areaCaption), scale_.ToPixels(areaCaption->width), 0});
    return captions;
}

void Form1::Start()
{
    Form_Load();
    // The window's drawing memory is made before the window is shown, while
    // the display server has nothing else to do, rather than on the first
    // paint, which would wait for the server's answer.
    create();
    if (QBackingStore* store = backingStore())
        store->resize(size());
    show();
    activateWindow();
    Picture1->setFocus(Qt::OtherFocusReason);
}

bool Form1::Yield()
{
    Desktop::Yield();
    return !unloaded_;
}

void Form1::ShowMessage(const std::string& text)
{
    Desktop::ShowMessageBox(this, LayerTexts::Translated(text));
}

void Form1::SetTimer1Enabled(bool enabled)
{
    if (!unloaded_)
        Timer1.SetEnabled(enabled);
}

void Form1::SetPanCaption(const std::string& caption)
{
    PanLabel->setText(LayerTexts::Translated(caption));
    DescribePosition();
}

void Form1::DescribePosition()
{
    QStringList words;
    if (!DistanceLabel->text().isEmpty())
        //: For a screen reader: %1 is the distance readout, the gap between obstacle and car.
        words << tr("%1 mm").arg(DistanceLabel->text());
    if (!BalanceLabel->text().isEmpty())
        //: For a screen reader: %1 is the balance readout in percent, such as 35%.
        words << tr("balance %1").arg(BalanceLabel->text());
    if (!PanLabel->text().isEmpty())
        words << PanLabel->text();
    Picture1->SetPositionDescription(words.join(QStringLiteral(", ")));
}

void Form1::SetDistanceBackColor(uint32_t stored)
{
    SetBackColor(DistanceLabel, stored);
}

// ---- Start-up and shutdown -------------------------------------------------

void Form1::Form_Load()
{
    ListDevices();
    GlobalModule::SoundLoaded = GlobalModule::kFalse;
    AppPath = Desktop::ProgramFolder();
    // Bare names then resolve in the program's folder.
    Desktop::MakeCurrentFolder(AppPath);

    ListWaveFiles();
    if (Combo1->ListCount() == 0)
        return;

    // The first file is selected and made ready as every play request makes
    // its file (a stop, the load, its whole sound the play range), and not
    // played.
    Combo1->SetListIndex(0);
    // A copy of the entry: the list keeps its text.
    const std::string first = Combo1->Text().toStdString();
    GlobalModule::LoadForPlaying(first);
}

// Entry i of each device list is device i, so a list's position is the
// device number. A device keeps its number while the program runs, and a
// card that arrives later is appended with the next number.
void Form1::ListDevices()
{
    // Before the count, so that no arrival goes unlisted.
    waveOutSetArrivalCallback(&Form1::OnDeviceArrival, reinterpret_cast<uintptr_t>(this));
    const uint32_t count = waveOutGetNumDevs();
    WAVEOUTCAPSA caps{};  // cleared once: a failed query keeps the previous name
    for (int32_t device = 0; device < static_cast<int32_t>(count); ++device) {
        waveOutGetDevCapsA(static_cast<uintptr_t>(device), &caps, kCapsSize);
        AppendDeviceEntry(device, caps);
    }
    for (ComboBox* list : {Combo2, Combo3, Combo4}) {
        if (list->ListCount() > 0)
            list->SetListIndex(0);
    }
}

void Form1::AppendDeviceEntry(int32_t device, const WAVEOUTCAPSA& caps)
{
    const QString entry = DeviceEntry(device, caps);
    Combo2->AddItem(entry);
    Combo3->AddItem(entry);
    Combo4->AddItem(entry);
}

// The sound server's thread: the widgets are the event thread's.
void Form1::OnDeviceArrival(uint32_t lastDevice, uintptr_t instance)
{
    auto* form = reinterpret_cast<Form1*>(instance);
    QMetaObject::invokeMethod(form, [form, lastDevice] { form->ListArrivedDevices(lastDevice); },
                              Qt::QueuedConnection);
}

// Every device up to `lastDevice` that the lists lack goes at their end; no
// entry is removed and no selection moves. A card gone again before it is
// listed keeps its place with no name.
void Form1::ListArrivedDevices(uint32_t lastDevice)
{
    if (unloaded_)
        return;
    for (int32_t device = Combo2->ListCount(); device <= static_cast<int32_t>(lastDevice); ++device) {
        WAVEOUTCAPSA caps{};
        waveOutGetDevCapsA(static_cast<uintptr_t>(device), &caps, kCapsSize);
        AppendDeviceEntry(device, caps);
    }
}

void Form1::ListWaveFiles()
{
    for (const std::string& name : Desktop::ListWaveFiles(AppPath))
        Combo1->AddItem(QString::fromStdString(name));
}

void Form1::closeEvent(QCloseEvent* event)
{
    int16_t Cancel = 0;
    Form_Unload(Cancel);
    if (Cancel != 0) {
        event->ignore();
        return;
    }
    unloaded_ = true;
    Timer1.SetEnabled(false);
    event->accept();
}

// Every device present now goes back to full level on both channels.
void Form1::Form_Unload(int16_t& /*Cancel*/)
{
    const uint32_t count = waveOutGetNumDevs();
    for (int32_t device = 0; device < static_cast<int32_t>(count); ++device) {
        DeviceID = device;
        const int16_t centre = 50;
        GlobalModule::SetBalance(centre);
    }
}

void Form1::Form_Terminate()
{
    GlobalModule::StopSound();
}

// "Exit": the devices keep their balance and a sound still playing is not
// stopped; the process ends here.
void Form1::Command1_Click()
{
    Desktop::EndAtOnce();
}

// "Browse...": the user picks a WAV file, which becomes the last entry of the
// sound file list and is selected. A cancel leaves the list as it was and
// shows nothing. The file is neither checked nor loaded here: it is read
// when it is next played, and a bad one is reported then.
void Form1::Command2_Click()
{
    // The dialog as every click sets it up.
    //: The title of the file dialog that adds a warning sound.
    LoadSpk.SetDialogTitle(tr("Load a Wav Sound File"));
    // The pattern stays; only the name of the file type is the user's.
    //: The file dialog's type of file: WAV sound files. Keep (*.wav).
    LoadSpk.SetFilter(tr("Microsoft Wave (*.wav)") + QStringLiteral("|*.wav"));
    LoadSpk.SetFilterIndex(1);
    LoadSpk.SetFlags(0);  // no option: one existing file
    LoadSpk.SetFileName(QStringLiteral("*.wav"));
    LoadSpk.SetCancelError(true);

    // Modal; the window's other events, ticks among them, are served
    // meanwhile. Only this step can fail, a cancel among its failures: the
    // others store values or grow the list.
    const DialogError recorded = LoadSpk.SetAction(OpenFileDialog::kShowOpen);

    if (recorded != DialogError::None)
        return;

    // The chosen file becomes the last entry, selected. Duplicates are kept:
    // the same file twice is two entries.
    Combo1->AddItem(LoadSpk.FileName());
    Combo1->SetListIndex(static_cast<int16_t>(Combo1->ListCount() - 1));
}

// "Test Sound".
void Form1::Command3_Click()
{
    PlaySound(SoundFileText());
}

void Form1::Timer1_Timer()
{
    WarningTick(*this, Zone, BlinkState);
}

// ---- Playing a sound file ---------------------------------------------------

void Form1::PlaySound(const std::string& sWavFile)
{
    // The sound procedures share one device, one header and one block: a
    // request may not run inside another, which happens when a tick comes
    // while a message of the one in progress is open. The tick after it asks
    // again anyway; a request kept for later would only play a stale sound
    // or show the same message again as soon as the user closed it.
    if (playSoundInProgress_)
        return;
    playSoundInProgress_ = true;

    // A bare name is the program's folder's; any other is used as it is.
    const std::string name = sWavFile.find('/') == std::string::npos ? AppPath + "/" + sWavFile : sWavFile;
    // Stop, load, the whole sound, play; a failed load has said why, and
    // what the state then holds is played. DeviceID holds a list position or
    // -1, which 16 bits keep.
    GlobalModule::PlayFile(name, static_cast<int16_t>(DeviceID));

    playSoundInProgress_ = false;
}

// ---- Dragging the obstacle -------------------------------------------------

void Form1::Picture1_MouseDown(int16_t Button, int16_t /*Shift*/, float X, float Y)
{
    if (Button != 1) {
        Yield();
        return;
    }
    if (!ShowObstacle(X, Y))
        return;
    if (!Yield())
        return;
    Yield();
}

void Form1::Picture1_MouseMove(int16_t Button, int16_t /*Shift*/, float X, float Y)
{
    if (Button != 1) {
        Yield();
        return;
    }
    if (!ShowObstaclePosition(X, Y))
        return;
    if (!Yield())
        return;
    ShowObstacleZone();
    if (!Yield())
        return;
    Yield();
}

void Form1::Picture1_MouseUp(int16_t Button, int16_t /*Shift*/, float X, float Y)
{
    if (Button != 1)
        return;
    if (!ShowObstacle(X, Y)) {
        Yield();
        return;
    }
    if (!Yield())
        return;
    Yield();
}

void Form1::Picture1_ArrowKey(int16_t Shift, float X, float Y)
{
    static constexpr int16_t kLeftButton = 1;
    Picture1_MouseMove(kLeftButton, Shift, X, Y);
    // A window closed while the move yielded ends the key's handling too.
    if (unloaded_)
        return;
    Picture1_MouseUp(kLeftButton, Shift, X, Y);
}

bool Form1::ShowObstacle(float X, float Y)
{
    if (!ShowObstaclePosition(X, Y))
        return false;
    ShowObstacleZone();
    return true;
}

bool Form1::ShowObstaclePosition(float X, float Y)
{
    // Also sets the zone and balance, unless the centre is inside the car.
    const double d = GetDistance(X, Y, Zone);

    // An obstacle may touch the car but not overlap it.
    if (d < 0)
        return false;

    // Centred on the pointer; single precision, like the position.
    static constexpr float kHalfSize = 300.0f;
    Picture1->SetBallPosition(X - kHalfSize, Y - kHalfSize);

    DistanceLabel->setText(Desktop::FormatNumber(d));

    // The balance readout: rounded down after adding a half.
    const double percent = std::floor(Zone.LeftRightBalance * 100 + 0.5);
    //: The balance readout, a narrow box: %1 is the percentage, 0 (obstacle on the left) to 100 (on the right).
    BalanceLabel->setText(tr("%1%").arg(Desktop::FormatNumber(percent)));
    DescribePosition();
    return true;
}

void Form1::ShowObstacleZone()
{
    // The card for the zone, and its balance.
    ShowZoneAndBalance(*this, Zone);
}
