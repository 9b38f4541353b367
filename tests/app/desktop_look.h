#pragma once

// The desktop's look as the window's tests set it, in the test's process:
// the palette of one of qt6ct's colour schemes, read from the scheme's own
// file as qt6ct reads it (qt6ct "darker" with Fusion is a dark desktop as
// many users have it), and the desktop's font size. What is set lasts while
// the DesktopLook lives; the window must be made after it, as a program
// meets its desktop at start.

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <utility>

// The palette of qt6ct's scheme `name` (qt6ct's own folder of schemes):
// each colour group's list holds one colour a role, in the order of
// QPalette's roles. Empty when the scheme is not there.
inline QPalette Qt6ctScheme(const QString& name, bool* found = nullptr)
{
    QSettings file(QStringLiteral("/usr/share/qt6ct/colors/%1.conf").arg(name), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("ColorScheme"));
    QPalette palette;
    const std::pair<QPalette::ColorGroup, const char*> groups[] = {
        {QPalette::Active, "active_colors"}, {QPalette::Inactive, "inactive_colors"},
        {QPalette::Disabled, "disabled_colors"}};
    bool any = false;
    for (const auto& [group, key] : groups) {
        const QStringList colours = file.value(QString::fromLatin1(key)).toStringList();
        for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role) {
            palette.setColor(group, static_cast<QPalette::ColorRole>(role), QColor(colours.at(role).trimmed()));
            any = true;
        }
    }
    if (found)
        *found = any;
    return palette;
}

class DesktopLook {
public:
    DesktopLook() : palette_(QApplication::palette()), font_(QApplication::font()) {}
    ~DesktopLook()
    {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    DesktopLook(const DesktopLook&) = delete;
    DesktopLook& operator=(const DesktopLook&) = delete;

    // qt6ct's "darker" scheme; false when qt6ct's schemes are not installed.
    bool UseDarkScheme()
    {
        bool found = false;
        const QPalette dark = Qt6ctScheme(QStringLiteral("darker"), &found);
        if (found)
            QApplication::setPalette(dark);
        return found;
    }

    void UseFontOfSize(double points)
    {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }

private:
    QPalette palette_;
    QFont font_;
};
