// The up-down control beside the waterfall (1033): two arrow buttons, no number shown. Each
// press reports a change the way the classic control does in its default range: the upper
// arrow (or the Up key) -1, the lower arrow (or Down) +1.
#pragma once

#include <QToolButton>
#include <QWidget>

namespace kavrik::window {

class SpinArrows : public QWidget {
    Q_OBJECT
public:
    explicit SpinArrows(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

Q_SIGNALS:
    void DeltaPos(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace kavrik::window
