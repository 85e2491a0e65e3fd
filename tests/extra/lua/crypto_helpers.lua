-- cc.Crypto and cc.HelperFunc from scripts: known vectors, lengths held to
-- their strings, nil arguments.

T.eq(cc.Crypto:getAES256KeyLength(), 32, "key length")
T.eq(cc.Crypto:MD5("abc"), "900150983cd24fb0d6963f7d28e17f72", "MD5 text")
T.eq(#cc.Crypto:MD5("abc", true), 16, "MD5 raw")
T.eq(cc.Crypto:MD5("abc", true):byte(1), 0x90, "raw first byte")
T.truthy(cc.Crypto:MD5("a\0b") ~= cc.Crypto:MD5("a"), "MD5 covers bytes after a zero byte")
T.eq(cc.Crypto:MD5(nil), "d41d8cd98f00b204e9800998ecf8427e", "MD5 of nil is of nothing")

T.eq(cc.Crypto:encodeBase64("foobar", 6), "Zm9vYmFy", "base64")
T.eq(cc.Crypto:encodeBase64("foobar", 3), "Zm9v", "a shorter length")
T.eq(cc.Crypto:encodeBase64("foo", 1000), "Zm9v", "a length past the string stops at its end")
T.eq(cc.Crypto:encodeBase64("foo", -3), nil, "a negative length is nothing")
T.eq(cc.Crypto:encodeBase64("", 0), nil, "empty input gives nil")
T.eq(cc.Crypto:encodeBase64(nil, 5), nil, "nil input")
T.eq(cc.Crypto:decodeBase64("Zm9vYmFy"), "foobar", "decode")
T.eq(cc.Crypto:decodeBase64("Zg=="), "f", "one byte")
T.eq(cc.Crypto:decodeBase64("Zm9v\nYmFy"), "foo", "a line break ends the input")
T.eq(cc.Crypto:decodeBase64("!!"), nil, "no alphabet characters")
T.eq(cc.Crypto:decodeBase64(nil), nil, "nil text")

local key = "0123456789abcdef0123456789abcdef"
local cipher = cc.Crypto:encryptAES256("secret message", 14, key, 32)
T.eq(#cipher, 16, "one padded block")
T.eq(cc.Crypto:decryptAES256(cipher, #cipher, key, 32), "secret message", "round trip")
T.eq(cc.Crypto:encryptAES256("secret message", 99, key, 99), cipher, "lengths held to their strings")
T.eq(cc.Crypto:decryptAES256(cipher, 15, key, 32), nil, "not whole blocks")
T.eq(cc.Crypto:decryptAES256(cc.Crypto:encryptAES256("", 0, key, 32), 16, key, 32), nil, "empty plaintext gives nil")
T.eq(cc.Crypto:encryptAES256(nil, 10, nil, 10) ~= nil, true, "nil data and key are empty")

local x = cc.Crypto:encryptXXTEA("hello", 5, "key", 3)
T.eq(#x, 12, "word layout with the length")
T.eq(cc.Crypto:decryptXXTEA(x, #x, "key", 3), "hello", "xxtea round trip")
T.eq(cc.Crypto:decryptXXTEA(x, #x, "other", 5), nil, "wrong key")
T.eq(cc.Crypto:encryptXXTEA(nil, 4, "key", 3), nil, "nil data")
T.eq(cc.Crypto:encryptXXTEA("hello", 5, nil, 3), nil, "nil key")

local path = kiln_test.tmp_dir .. "/digest.bin"
local f = assert(io.open(path, "wb"))
f:write("abc")
f:close()
T.eq(cc.Crypto:MD5File(path), "900150983cd24fb0d6963f7d28e17f72", "file digest")
T.eq(cc.Crypto:MD5File(kiln_test.tmp_dir .. "/missing"), nil, "unreadable file")
T.eq(cc.Crypto:MD5File(nil), nil, "nil path")

T.eq(cc.HelperFunc:getFileData(path), "abc", "plain file")
T.eq(cc.HelperFunc:getFileData(kiln_test.tmp_dir .. "/missing"), nil, "missing file")
T.eq(cc.HelperFunc:getFileData(nil), nil, "nil name")
