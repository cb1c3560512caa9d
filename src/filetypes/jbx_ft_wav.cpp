// YMusicType's WAV probe: size and playing time only.
#include "jbx_ft_file.h"
#include "jbx_ft_music.h"

bool YMusicType::InitalizeWAV()
{
	int64 fileSize = 0;
	if (!jbx_ft_regular_file_size(path.Path().String(), &fileSize))
		return false;
	size = fileSize;
	length = GetLength();
	return true;
}
