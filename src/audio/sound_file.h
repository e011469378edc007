#pragma once
// An open libsndfile handle with one owner: closed when the owner goes or lets go of it.

#include <memory>

typedef struct sf_private_tag SNDFILE;

namespace vellora {

struct SoundFileCloser
{
    void operator()(SNDFILE *file) const noexcept;
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

} // namespace vellora
