// Audio discs as volumes. A desktop mounts no file system for an audio CD,
// so the platform presents one itself: a removable, read-only volume of the
// file system "cdda" named "Audio CD", whose root holds "wav/" with one WAV
// file per audio track ("Track 01.wav", ...: 44.1 kHz, 16-bit, stereo) and
// "cdda/" with one entry per track ("Track 01.cdda", the same file). The
// tracks are read through libcdio-paranoia into a directory of the temporary
// directory before the volume appears, so every reader (the platform's, and
// external programs given the path) sees whole files; the directory goes
// when the disc does.
//
// While mounts are watched (NodeMonitor.h), the CD drives libcdio finds are
// watched too (kernel media-change events, or a probe every few seconds
// where those cannot be received): a disc inserted is read and then mounted,
// a disc ejected is unmounted, with the same messages as any volume. Not
// while CANTOBOX_MOUNTINFO names a mount table of the caller's own. Disc
// images can stand for drives too: CANTOBOX_CD_DRIVES lists image paths
// (separated by ":"); such a drive holds a disc while its image file exists
// (create it by renaming it into place, its data files first).
//
// Disc images (a CUE/BIN pair or another image libcdio reads) can be
// presented and removed by hand through the calls below. Thread-safe.
#ifndef _AUDIO_CD_H
#define _AUDIO_CD_H

#include <SupportDefs.h>

namespace BPrivate {

// Reads every audio track of the image and presents it as a volume; *device
// gets its device number. B_BAD_VALUE for an image without audio tracks,
// B_IO_ERROR when a track cannot be read.
status_t InsertAudioDiscImage(const char* imagePath, dev_t* device);
// Unmounts a presented disc and removes its files; B_ENTRY_NOT_FOUND when
// device is not one.
status_t EjectAudioDisc(dev_t device);

} // namespace BPrivate

#endif
