// The texts that Dropshelf shows, as GBK (code page 936) byte strings, all
// under one caption.
#ifndef RANVIK_PUBLISHER_MESSAGES_H_
#define RANVIK_PUBLISHER_MESSAGES_H_

namespace ranvik {

extern const char kCaption[];          // 提示
extern const char kDropPrompt[];       // 请把Ranvik数据库文件拖动到本程序上。
extern const char kDuplicateNotice[];  // 已经生成过该版本的补丁了。
extern const char kSuccessNotice[];    // 恭喜你，补丁已经生成。
extern const char kFailureNotice[];    // 补丁发布失败，请检查程序文件夹。

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_MESSAGES_H_
