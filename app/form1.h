#pragma once

// The program's one window: the drawing area with the car and the obstacle,
// the three readouts, the sound file list with its "Browse..." button, the
// front and rear sound card lists and the "Exit" button; its start-up and
// shutdown, dragging the obstacle with its readouts, choosing the sound file
// and the warning on the ticks of Timer1. Everything runs on the event
// thread.
//
// Its captions are given where its controls are made (CreateControls), the
// scene's own texts in the scene's table (scene.h), and the zone's words
// "Front", "Rear" and "Side" by the warning cycle (ShowZoneAndBalance,
// warning_cycle.h).

#include "combo_box.h"
#include "drawing_area.h"
#include "font_fit.h"
#include "get_distance.h"
#include "global_module.h"
#include "interval_timer.h"
#include "open_file_dialog.h"
#include "warning_cycle.h"
#include "window_scale.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class GroupFrame;
class QLabel;
class QPushButton;

class Form1 : public QWidget, public GlobalModule::Host, private WarningWindow {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // Start-up: the load handler, then the window shown with the focus on the
    // drawing area.
    void Start();
    // After the event loop has ended because the window was closed.
    void Form_Terminate();

    // GlobalModule::Host
    void ShowMessage(const std::string& text) override;
    void SetTimer1Enabled(bool enabled) override;

    // Plays the sound file `sWavFile` once on the device DeviceID: a bare
    // name is taken from the program's folder. Stops what still plays and
    // loads the file afresh. A request that comes while another is still in
    // progress (one of its messages open) is dropped.
    void PlaySound(const std::string& sWavFile) override;

    // The window's variables, all zero at start.
    ZoneState Zone;  // FrontRearFlag and LeftRightBalance, as GetDistance left them
    int16_t BlinkState = 0;
    std::string AppPath;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The client area's place and size on the screen, at the desktop's scale.
    void PlaceWindow();
    // A control's box, twips of its container, at the window's scale.
    void Place(QWidget* widget, double left, double top, double width, double height) const;
    void CreateControls();
    void CreateFrame1();
    void SetFocusOrder();
    // The window's font: the desktop's, at the largest size of those that
    // font_fit.h offers at which every caption fits its box.
    void FitFont();
    std::vector<CaptionBox> CaptionBoxes() const;

    // Lets queued events run; false once the window has been closed, and the
    // handler that yielded then ends at once, touching neither the window
    // nor the sound.
    bool Yield() override;

    void Form_Load();
    void ListDevices();
    void AppendDeviceEntry(int32_t device, const WAVEOUTCAPSA& caps);
    // Sound cards that the server gains while the program runs. The first
    // comes on the sound server's thread and only posts the second to the
    // event thread.
    static void OnDeviceArrival(uint32_t lastDevice, uintptr_t instance);
    void ListArrivedDevices(uint32_t lastDevice);
    void ListWaveFiles();
    void Form_Unload(int16_t& Cancel);

    void Picture1_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void Picture1_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void Picture1_MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    // An arrow key moves the obstacle to X, Y as one move of a drag that the
    // release of the button then ends.
    void Picture1_ArrowKey(int16_t Shift, float X, float Y);
    // The obstacle to the pointer at X, Y, with its readouts, device and
    // balance: the two below in turn; false when the position is refused.
    bool ShowObstacle(float X, float Y);
    // Distance, refusal, marker, distance and balance readouts.
    bool ShowObstaclePosition(float X, float Y);
    // Zone readout, device, balance; also run by the warning tick for an
    // obstacle in front or behind.
    void ShowObstacleZone();
    // The readouts' texts in words, for assistive technology.
    void DescribePosition();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();

    // What the warning tick reads and writes of the window and the sound
    // state.
    float BallLeft() const override { return Picture1->BallLeft(); }
    float BallTop() const override { return Picture1->BallTop(); }
    void SetBallFillColor(uint32_t stored) override { Picture1->SetBallFillColor(stored); }
    int16_t FrontCardIndex() const override { return Combo3->ListIndex(); }
    int16_t RearCardIndex() const override { return Combo4->ListIndex(); }
    std::string SoundFileText() const override { return Combo1->Text().toStdString(); }
    uint32_t AlarmColor() const override { return Picture1->Shape17BackColor(); }
    void SetPanCaption(const std::string& caption) override;
    void SetDistanceBackColor(uint32_t stored) override;
    void SetTimerInterval(int32_t milliseconds) override { Timer1.SetInterval(milliseconds); }
    void SetDeviceID(int32_t device) override { GlobalModule::DeviceID = device; }
    void SetBalance(int16_t percent) override { GlobalModule::SetBalance(percent); }

    QLabel* Label2 = nullptr;
    ComboBox* Combo1 = nullptr;
    QPushButton* Command2 = nullptr;
    DrawingArea* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* DistanceLabel = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* BalanceLabel = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* PanLabel = nullptr;
    GroupFrame* Frame1 = nullptr;
    QLabel* Label10 = nullptr;
    ComboBox* Combo3 = nullptr;
    QLabel* Label11 = nullptr;
    ComboBox* Combo4 = nullptr;
    ComboBox* Combo2 = nullptr;
    QPushButton* Command3 = nullptr;
    IntervalTimer Timer1{this};  // a child of the window, found by name like its controls
    OpenFileDialog LoadSpk{this};

    TwipsScale scale_;
    bool unloaded_ = false;
    bool playSoundInProgress_ = false;
};
