/*
 * Wraps one INI-format QSettings file keyed as boxes/<id>, spectrum/gain and places/<name>. Each
 * getter returns empty rather than a default when the stored value is absent or unusable, leaving
 * the fallback to the caller. Setters only hand values to QSettings; Save forces them to the file.
 */
#include "window_settings.h"

#include <QDir>
#include <QSettings>

#include <cmath>

namespace kavrik::window {

namespace {

// Keys carry the plain number, so box 1003 is stored under boxes/1003.
QString BoxKey(int controlId) { return QStringLiteral("boxes/%1").arg(controlId); }
QString PlaceKey(const QString& window) { return QStringLiteral("places/%1").arg(window); }

}  // namespace

QString WindowSettings::UserFile() {
    // qEnvironmentVariable returns an empty string both for an unset variable and for an empty
    // one, so both cases fall back to the home folder.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is no config folder by the base-directory rules.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/kavrik/kavrik-window.conf");
}

// A missing file is not an error here; every getter then returns empty.
WindowSettings::WindowSettings(const QString& file) : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

WindowSettings::~WindowSettings() = default;

std::optional<bool> WindowSettings::Box(int controlId) const {
    const QVariant value = settings_->value(BoxKey(controlId));
    // isValid is false only for an absent key. Stored text is then converted, so "true" reads as
    // true and anything else, such as "0", reads as false.
    if (!value.isValid()) return std::nullopt;
    return value.toBool();
}

void WindowSettings::SetBox(int controlId, bool checked) { settings_->setValue(BoxKey(controlId), checked); }

std::optional<float> WindowSettings::Gain() const {
    bool ok = false;
    const float gain = settings_->value(QStringLiteral("spectrum/gain")).toFloat(&ok);
    // ok is false for text that is not a number. isfinite also turns away nan and inf, which
    // toFloat accepts.
    if (!ok || !std::isfinite(gain)) return std::nullopt;
    return gain;
}

void WindowSettings::SetGain(float gain) { settings_->setValue(QStringLiteral("spectrum/gain"), gain); }

std::optional<QRect> WindowSettings::Place(const QString& window) const {
    const QVariant value = settings_->value(PlaceKey(window));
    if (!value.canConvert<QRect>()) return std::nullopt;
    const QRect place = value.toRect();
    // A negative width or height is refused, while a zero size still passes.
    if (place.width() < 0 || place.height() < 0) return std::nullopt;
    return place;
}

void WindowSettings::SetPlace(const QString& window, const QRect& place) { settings_->setValue(PlaceKey(window), place); }

// sync writes pending values and also rereads what the file holds.
void WindowSettings::Save() { settings_->sync(); }

}  // namespace kavrik::window
