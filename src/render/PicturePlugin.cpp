// SPDX-License-Identifier: GPL-3.0-or-later
// The picture plug-in, loaded with the dynamic loader when first needed.

#include "render/PicturePlugin.h"

#include <dlfcn.h>

#include "preview/PicturePlugin.h"

namespace ostravel {

PicturePlugin::PicturePlugin(const std::string& folder) : path_(folder + "/" + kPicturePluginFile) {}

bool PicturePlugin::Load() {
    if (tried_) return entry_ != nullptr;
    tried_ = true;
    // The plug-in stays loaded until the program ends: the pictures it
    // read are copied, but its libraries keep state of their own.
    void* library = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        failure_ = "cannot load the picture reader " + path_ + (why ? std::string(": ") + why : std::string());
        return false;
    }
    entry_ = ::dlsym(library, kPicturePluginEntry);
    if (entry_ == nullptr) failure_ = "the picture reader " + path_ + " has no entry " + kPicturePluginEntry;
    return entry_ != nullptr;
}

std::shared_ptr<const PreviewPicture> PicturePlugin::Read(const std::string& picture) {
    OstravelReadPicture read = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!Load()) return nullptr;
        read = reinterpret_cast<OstravelReadPicture>(entry_);
    }
    auto out = std::make_shared<PreviewPicture>();
    const auto sink = [](void* context, int width, int height, const unsigned char* rgba) {
        auto& made = *static_cast<PreviewPicture*>(context);
        if (width <= 0 || height <= 0 || rgba == nullptr) return;
        made.width = width;
        made.height = height;
        made.rgba.assign(rgba, rgba + 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    };
    if (read(picture.c_str(), sink, out.get()) == 0 || out->Empty()) return nullptr;
    return out;
}

std::string PicturePlugin::Failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

}  // namespace ostravel
