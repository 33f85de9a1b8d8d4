/*
 * Pairs each way of failing to get an image with the sentence the user reads. The constructor
 * looks the sentence up from the case, so the two cannot disagree, and equality needs to compare
 * only the case.
 */
#pragma once

#include "UserFacingError.h"

class ImageSourceError : public UserFacingError {
public:
    enum Case {
        noImageOnClipboard,
        couldNotEncodeImage,
        // Raised by nothing today; it completes the vocabulary the interface shows.
        noScreenshotFound,
    };

    explicit ImageSourceError(Case errorCase)
        : UserFacingError(descriptionOf(errorCase))
        , m_case(errorCase) {}

    Case errorCase() const noexcept { return m_case; }
    bool operator==(const ImageSourceError& other) const noexcept { return m_case == other.m_case; }

    static QString descriptionOf(Case errorCase) {
        switch (errorCase) {
        case noImageOnClipboard:
            return QStringLiteral("No image found on the clipboard.");
        case couldNotEncodeImage:
            return QStringLiteral("Could not convert the image to PNG.");
        case noScreenshotFound:
            return QStringLiteral("No screenshot image found in the selected folder.");
        }
        // Reached only by a value outside the enumeration. Without a default label, compilers can
        // warn about a case added without its sentence.
        return {};
    }

private:
    Case m_case;
};
