#pragma once

#include "UploadResult.h"

#include <QString>
#include <optional>

// What became of one file of a batch upload: where it arrived, or the sentence that says why
// it did not (the same sentence a single upload of that file fails with).
struct BatchFileOutcome {
    std::optional<UploadResult> result;
    QString error;

    bool uploaded() const { return result.has_value(); }
    bool operator==(const BatchFileOutcome&) const = default;
};
