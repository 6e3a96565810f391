// The splash: the bitmap file of SplWBitmap_Pathname (BMP, PNG or any format the toolkit
// reads) in a frameless window of its size, centred on the screen. Setup shows it for two
// seconds before the wizard starts; a file that cannot be read starts the wizard at once.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>

namespace kavrik::setup::wizard {

class SplashWindow final : public QWidget {
public:
    // Null when the file cannot be read as a picture.
    static std::unique_ptr<SplashWindow> Load(const std::string& path);
    explicit SplashWindow(QPixmap bitmap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
};

}  // namespace kavrik::setup::wizard
