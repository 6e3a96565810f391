// What the window program remembers for the user between runs: the option and display boxes,
// the waterfall's gain and where the windows were put. It is kept in the user's own config
// folder ($XDG_CONFIG_HOME/kavrik/kavrik-window.conf, ~/.config when that is unset), apart
// from the working folder's configs/kavrik.ini, which belongs to the decoder. Nothing is
// remembered at a first run: the boxes start unchecked as always.
//
// Window thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace kavrik::window {

class WindowSettings {
public:
    // The file in the user's config folder, from the environment as it is now.
    static QString UserFile();

    explicit WindowSettings(const QString& file = UserFile());
    ~WindowSettings();

    // A box by its control id ("1003"); empty when never set.
    std::optional<bool> Box(int controlId) const;
    void SetBox(int controlId, bool checked);
    std::optional<float> Gain() const;
    void SetGain(float gain);
    // A window's place by its name ("main", "squitters", "map"): its frame's top left and,
    // where its size may change, its size.
    std::optional<QRect> Place(const QString& window) const;
    void SetPlace(const QString& window, const QRect& place);

    // Writes what changed to the file now (it is also written at the latest when this ends).
    void Save();

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kavrik::window
