#include "ui/dialogs/DialogPictures.h"

#include "ui/common/Pictures.h"

namespace tunegrid {

// Fills DialogPictures from the program's resources, each through pictureAt, so a missing file
// leaves its icon null. A CD frame is read for every slot of the array.
DialogPictures DialogPictures::fromResources() {
    DialogPictures p;
    p.amplifier = pictureAt(QLatin1String(pictures::kAmplifier));
    for (int i = 0; i < static_cast<int>(p.cd.size()); ++i)
        p.cd[static_cast<size_t>(i)] = pictureAt(pictures::cd(i));
    p.scrollLeft = pictureAt(QLatin1String(pictures::kScroll[0]));
    p.scrollRight = pictureAt(QLatin1String(pictures::kScroll[1]));
    p.scrollFirst = pictureAt(QLatin1String(pictures::kScroll[2]));
    return p;
}

} // namespace tunegrid
