#pragma once

// The entry point of the plug-in that reads texture pictures for the
// command-line tool's preview program: a plain C function, so that the
// program can use the desktop's picture readers (on Qt) without linking
// them, and load them only when a picture is to be read.

extern "C" {

// Receives the picture read: width x height pixels of 4 bytes (red, green,
// blue, alpha), rows from the top, without padding. The pixels are the
// plug-in's: they must be copied before the call returns.
typedef void (*OstravelPictureSink)(void* context, int width, int height, const unsigned char* rgba);

// Reads the picture file at path (bytes as the file system takes them) and
// hands it to sink; nonzero when it could.
typedef int (*OstravelReadPicture)(const char* path, OstravelPictureSink sink, void* context);
}

namespace ostravel {

// The plug-in's file name, beside the preview program, and its entry point.
inline constexpr char kPicturePluginFile[] = "ostravel-preview-pictures.so";
inline constexpr char kPicturePluginEntry[] = "ostravel_read_preview_picture";

}  // namespace ostravel
