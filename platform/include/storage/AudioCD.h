// Audio discs as volumes. A desktop mounts no file system for an audio CD,
// so the platform presents one itself: a removable, read-only volume of the
// file system "cdda" named "Audio CD", whose root holds "wav/" with one WAV
// file per audio track ("Track 01.wav", ...: 44.1 kHz, 16-bit, stereo) and
// "cdda/" with one entry per track ("Track 01.cdda", the same file). The
// volume appears as soon as the disc's table of contents is read: the track
// files are there at once in a directory of the temporary directory, each
// with its WAV header and its full size, and a track's samples are read
// through libcdio-paranoia when the track is first opened through the
// platform (BFile for reading, a BMediaTrack's decoding); that open waits
// for them. A program outside given a track's path calls
// ReadAudioDiscTrack first. The directory goes when the disc does.
//
// While mounts are watched (NodeMonitor.h), the CD drives libcdio finds are
// watched too (kernel media-change events, or a probe every few seconds
// where those cannot be received): a disc inserted is mounted,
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

#include <sys/types.h>

namespace BPrivate {

// Presents the image as a volume, its tracks listed from its table of
// contents; *device gets its device number. B_BAD_VALUE for an image
// without audio tracks, B_IO_ERROR when its tracks cannot be listed.
status_t InsertAudioDiscImage(const char* imagePath, dev_t* device);
// Unmounts a presented disc and removes its files; B_ENTRY_NOT_FOUND when
// device is not one.
status_t EjectAudioDisc(dev_t device);

// When the file at path (or the file device/node) is a track of a presented
// disc whose samples are not read yet, reads them from the disc (another
// caller of the same track waits for the first) and returns B_OK; B_OK at
// once for a track read before and for every other file. B_ENTRY_NOT_FOUND
// when the disc is ejected meanwhile, B_IO_ERROR when the disc changed or the
// track cannot be read: then its files are removed, so no file with
// samples that are not the disc's stays.
status_t ReadAudioDiscTrack(const char* path);
status_t ReadAudioDiscTrack(dev_t device, ino_t node);

} // namespace BPrivate

#endif
