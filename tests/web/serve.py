#!/usr/bin/env python3
"""The web tests' server: a folder served as `python3 -m http.server` serves
it, on 127.0.0.1 and a port of its choosing, which it names on its first
line ("... port N ..."). With --inject FILE, every HTML page it sends has
FILE's text, read at each request, as a script at the top of its head: the
WebKit tests' init scripts, which classic WebDriver cannot add itself.
With --answers FILE, read at each request too, a request for a file named
on one of its lines ("NAME STATUS" or "NAME abort", NAME the last part of
the path) gets that status with an empty body, or its connection closed
with no answer: the WebKit tests' routes, which classic WebDriver cannot
answer itself.

  serve.py [--inject FILE] [--answers FILE] FOLDER"""

import argparse
import functools
import http.server
import io
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    inject = None
    answers = None

    def script(self):
        if not self.inject or not os.path.exists(self.inject):
            return b""
        with open(self.inject, "rb") as f:
            return f.read()

    def answer(self):
        """The answer the answers file gives this request, or None."""
        if not self.answers or not os.path.exists(self.answers):
            return None
        name = self.path.split("?")[0].rsplit("/", 1)[-1]
        with open(self.answers, encoding="utf-8") as f:
            for line in f:
                routed, _, answer = line.strip().partition(" ")
                if routed == name:
                    return answer
        return None

    def send_head(self):
        answer = self.answer()
        if answer == "abort":
            self.close_connection = True
            return None
        if answer:
            self.send_response(int(answer))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        script = self.script()
        if not script or not path.endswith(".html") or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            page = f.read().replace(b"<head>", b"<head><script>" + script + b"</script>", 1)
        self.send_response(200)
        self.send_header("Content-type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        return io.BytesIO(page)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inject")
    parser.add_argument("--answers")
    parser.add_argument("folder")
    options = parser.parse_args()
    Handler.inject = options.inject
    Handler.answers = options.answers
    handler = functools.partial(Handler, directory=options.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
