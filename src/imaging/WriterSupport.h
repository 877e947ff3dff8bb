// Helpers the writers share: error texts and removing what a failed write left.
#pragma once

#include <string>

#include "imaging/ImageView.h"

namespace qv::imaging::detail {

inline bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Checks the picture; false (with a reason) for an empty or impossible view.
bool CheckImage(const TImageView& image, std::string* error);
// The reason of the last failed system call on `path`, for the error text.
std::string SystemError(const std::string& what, const std::string& path);
// Removes a partly written file; used on every failure after the file was created.
void RemovePartial(const std::string& path);

}  // namespace qv::imaging::detail
