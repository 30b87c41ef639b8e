# A mail server for the exchange tests: takes every message on 127.0.0.1 at
# the given port, asks for a login (user and password given), and saves each
# message to the folder: N.eml (as received), N-att-K (the bytes of each
# attachment) and N.json (peer, sender, recipients, subject, body, names).
# With a certificate and key after those, it offers STARTTLS and takes
# nothing (no login, no mail) before it. Runs until its standard input closes.
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port = int(sys.argv[1])
folder = sys.argv[2]
user = sys.argv[3].encode()
password = sys.argv[4].encode()
count = [0]


class Handler:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        n = count[0]
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        names = []
        for part in msg.iter_attachments():
            names.append(part.get_filename())
            with open(os.path.join(folder, "%d-att-%d" % (n, len(names))), "wb") as f:
                f.write(part.get_payload(decode=True))
        body = msg.get_body(preferencelist=("plain",))
        info = {
            "peer": list(session.peer),
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "subject": str(msg["subject"]),
            "sender": str(msg["from"]),
            "body": body.get_content() if body is not None else None,
            "attachments": names,
        }
        with open(os.path.join(folder, "%d.eml" % n), "wb") as f:
            f.write(envelope.content)
        tmp = os.path.join(folder, "%d.json.tmp" % n)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        os.rename(tmp, os.path.join(folder, "%d.json" % n))
        return "250 OK"


def authenticate(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
    return AuthResult(success=ok, handled=False)


if len(sys.argv) > 6:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[5], sys.argv[6])
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, authenticator=authenticate,
                            auth_required=True, tls_context=context, require_starttls=True)
else:
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, authenticator=authenticate,
                            auth_required=True, auth_require_tls=False)
controller.start()
print("READY", flush=True)
sys.stdin.read()
controller.stop()
