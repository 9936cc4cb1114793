#pragma once

#include <QImage>
#include <QWidget>

// Where a device presents its frames: a child filling the device window's inside (within
// its frame), showing the last presented picture. Mouse presses pass through it to the
// device window.
class CLogoSurface final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLogoSurface)
public:
    CLogoSurface(QWidget* window, QSize size);
    ~CLogoSurface() override;

    // The front buffer: what shows. A device writes it, then calls update().
    QImage& Front() { return m_front; }
    const QImage& Front() const { return m_front; }

    // The inside of `window` that a surface covers.
    static QRect InsideOf(const QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_front;
};
