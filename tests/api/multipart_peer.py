"""Reads a multipart/form-data body with Python's email parser.

Usage: multipart_peer.py CONTENT_TYPE BODY_FILE. Prints one JSON object per
line for each part: its name and file name as the Content-Disposition header
gives them, its Content-Type (absent for text parts) and its bytes in base64,
then a final line with the number of parts and whether the parser found any
defect.
"""
import base64
import email.parser
import email.policy
import json
import sys

content_type, path = sys.argv[1], sys.argv[2]
body = open(path, "rb").read()
message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
    b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
assert message.is_multipart(), "not multipart"
count = 0
defects = list(message.defects)
for part in message.iter_parts():
    count += 1
    defects += part.defects
    headers = [k.lower() for k in part.keys()]
    print(json.dumps({
        "headers": headers,
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "type": part.get("Content-Type"),
        "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
    }, sort_keys=True))
print(json.dumps({"parts": count, "defects": len(defects)}))
