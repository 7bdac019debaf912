// grab_screen FILE.png [SECONDS]: saves a picture of the whole screen of the display it runs on (the install
// check's screenshot of the window under a real X server). Waits up to SECONDS (default 10) for something
// to be drawn: an empty screen is one colour.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

bool HasMoreThanOneColour(const QImage& image) {
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("Usage: grab_screen FILE.png [SECONDS]\n", stderr);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fputs("grab_screen: no screen\n", stderr);
        return 1;
    }
    QImage picture;
    for (int tries = 0; tries <= seconds * 5; ++tries) {
        picture = screen->grabWindow(0).toImage();
        if (HasMoreThanOneColour(picture)) break;
        QThread::msleep(200);
    }
    if (!HasMoreThanOneColour(picture)) {
        std::fputs("grab_screen: nothing appeared on the screen\n", stderr);
        return 1;
    }
    // Let the window finish its first paint before the picture that is kept.
    QThread::msleep(500);
    picture = screen->grabWindow(0).toImage();
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "grab_screen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
