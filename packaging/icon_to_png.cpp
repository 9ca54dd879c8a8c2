// Writes a picture file as PNG, pixel for pixel.

#include <QImage>
#include <QString>

#include <cstdio>

// Loads the first argument through Qt and saves it to the second, exiting with 2 on a wrong
// argument count and 1 when reading or writing fails.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture %s\n", argv[0], argv[1]);
        return 1;
    }
    // The named format makes the output PNG whatever suffix the path has.
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
