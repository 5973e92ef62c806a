// The tipping dialog in the real program: opening and closing, the lucky reels, the caption
// from a stand-in model, and payment orders through the host against a stand-in payment
// service, with the QR code read back from the page and the order followed to its end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PATIENCE_MS, localServer, readBody, settling, sse, useApp, withApp, PRODUCT_BINARY, BINARY, By, Key, sleep } from './harness.mjs';
import { decodeQrSvg } from './qr_decode.mjs';

const ENV_NAME = 'QUORVEL_TEST_PAYMENT_BASE_URL';

/** A latch the test opens to let a held answer go. */
function latch() {
  let open;
  const promise = new Promise((r) => (open = r));
  return { promise, open };
}

/** The payment service's two endpoints; orders keep the status the test gives them. */
async function paymentService() {
  const svc = { creates: [], polls: [], statuses: new Map(), mode: 'ok', hold: null, answered: 0 };
  const { origin, close } = await localServer(async (req, res) => {
    const body = await readBody(req);
    const json = (status, value) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(typeof value === 'string' ? value : JSON.stringify(value));
    };
    if (req.method === 'POST' && req.url === '/api/payments/orders') {
      svc.creates.push({ body, headers: req.headers });
      if (svc.hold) await svc.hold.promise;
      const { amount, provider } = JSON.parse(body);
      const orderId = `ord_${svc.creates.length}_${provider}`;
      svc.statuses.set(orderId, 'pending');
      svc.answered++;
      if (svc.mode === 'error') return json(500, { error: '服务维护中' });
      if (svc.mode === 'garbage') return json(200, 'not json');
      return json(200, { orderId, qrCode: `https://qr.pay.test/o/${orderId}?amount=${amount}`, amount, status: 'pending' });
    }
    const m = /^\/api\/payments\/orders\/([^/]+)$/.exec(req.url);
    if (req.method === 'GET' && m) {
      svc.polls.push({ id: m[1], at: Date.now() });
      return json(200, { orderId: m[1], status: svc.statuses.get(m[1]) ?? 'pending' });
    }
    json(404, { error: 'no such path' });
  });
  return Object.assign(svc, { base: origin, close });
}

/** An OpenAI-compatible chat stream whose answers the test releases. */
async function modelService(replyFor) {
  const svc = { requests: [], gate: null };
  const { origin, close } = await localServer(async (req, res) => {
    const body = JSON.parse(await readBody(req));
    svc.requests.push(body);
    if (svc.gate) await svc.gate.promise;
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    const text = replyFor(body.messages.at(-1).content);
    for (const piece of [text.slice(0, 3), text.slice(3)]) {
      res.write(sse({ content: piece }));
    }
    res.end('data: [DONE]\n\n');
  });
  return Object.assign(svc, { base: `${origin}/v1`, close });
}

async function until(driver, fn, message, timeout = PATIENCE_MS) {
  const poll = settling(fn);
  return driver.wait(async () => {
    const v = await poll();
    return v === false || v === null || v === undefined ? null : v;
  }, timeout, message);
}

const dialogOpen = async (driver) => (await driver.findElements(By.css('[data-testid="tipping-dialog"]'))).length > 0;
// The text as it stands in the document (getText also waits on visibility and animations).
const text = (driver, css) =>
  driver.executeScript('const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null;', css);

async function openDialog(driver) {
  await driver.findElement(By.css('button[title="Buy me tokens"]')).click();
  await until(driver, () => dialogOpen(driver), 'the dialog did not open');
  // A press during the entrance animation may land before the controls are where they end up.
  await until(
    driver,
    () =>
      driver.executeScript(
        `const d = document.querySelector('[data-testid="tipping-dialog"]');
         const box = d && (d.parentElement || d);
         return !!box && box.getAnimations({ subtree: true })
           .every((a) => a.playState === 'finished' || a.effect.getTiming().iterations === Infinity);`,
      ),
    'the dialog did not settle',
  );
}

async function typeAmount(driver, value) {
  const field = await driver.findElement(By.css('[data-testid="tip-amount"]'));
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  if (value !== '') await field.sendKeys(value);
  await until(driver, async () => (await field.getAttribute('value')) === value, `the field did not take ${value}`);
}

async function qrOnPage(driver) {
  const svg = await driver.executeScript("const s = document.querySelector('[data-testid=\"tip-qr\"] svg'); return s ? s.outerHTML : null;");
  return svg ? decodeQrSvg(svg) : null;
}

test('the product never reads the stand-in address; the end-to-end build does', () => {
  const name = Buffer.from(ENV_NAME);
  assert.equal(readFileSync(PRODUCT_BINARY).includes(name), false, 'the product binary names the test variable');
  assert.equal(readFileSync(BINARY).includes(name), true, 'the end-to-end build does not name the test variable');
});

test('without a payment service the dialog says tipping is not available and sends nothing', async () => {
  delete process.env[ENV_NAME];
  await withApp(async (app) => {
    const { driver } = app;
    assert.equal(await driver.executeScript('return "__QUORVEL_AUTOMATION__" in window'), false);
    await openDialog(driver);
    const submit = await driver.findElement(By.css('[data-testid="tip-submit"]'));
    assert.equal(await text(driver, '[data-testid="tip-submit"]'), '此版本暂不支持打赏');
    assert.equal(await submit.isEnabled(), false);
    await submit.click().catch(() => undefined);
    assert.equal((await driver.findElements(By.css('[data-testid="tip-order"], [data-testid="tip-error"]'))).length, 0);

    // A press inside the dialog keeps it; one on the overlay outside closes it.
    await driver.findElement(By.css('.tokens-heading h3')).click();
    assert.equal(await dialogOpen(driver), true);
    await driver.actions().move({ x: 8, y: 500 }).press().release().perform();
    await until(driver, async () => !(await dialogOpen(driver)), 'a press on the overlay did not close the dialog');

    // English, and closing by the ✕ button.
    await driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
    await openDialog(driver);
    assert.equal(await text(driver, '[data-testid="tip-submit"]'), 'Tipping is not available in this build');
    assert.equal(await text(driver, '#tokens-title'), 'Fuel the next idea');
    await driver.findElement(By.css('.tokens-close[aria-label="Close"]')).click();
    await until(driver, async () => !(await dialogOpen(driver)), '✕ did not close the dialog');
  });
});

test('the stand-in address reaches the page as one read-only text, whatever it holds', async () => {
  const odd = 'http://127.0.0.1:9/"});window.__pwned=1;//\u2028</script>';
  process.env[ENV_NAME] = odd;
  try {
    await withApp(async (app) => {
      const seen = await app.driver.executeScript(`
        const s = window.__QUORVEL_AUTOMATION__;
        try { s.paymentBaseUrl = 'x'; } catch (e) {}
        try { window.__QUORVEL_AUTOMATION__ = { paymentBaseUrl: 'y' }; } catch (e) {}
        return { url: window.__QUORVEL_AUTOMATION__.paymentBaseUrl, pwned: 'pwned' in window, keys: Object.keys(s) };`);
      assert.deepEqual(seen, { url: odd, pwned: false, keys: ['paymentBaseUrl'] });
    });
  } finally {
    delete process.env[ENV_NAME];
  }
});

let pay, model;
const app = useApp({
  async setup(_profile, handle) {
    pay = await paymentService();
    handle.defer(() => pay.close());
    model = await modelService((content) => (content.includes('4.99') ? '<think>算一算</think>\n“一碗牛肉面。”' : '一份小确幸'));
    handle.defer(() => model.close());
    // Read once, as the program starts.
    process.env[ENV_NAME] = pay.base;
    handle.defer(() => delete process.env[ENV_NAME]);
  },
  async ready() {
    delete process.env[ENV_NAME];
    await app.driver.executeScript(
      `const base = arguments[0];
       localStorage.setItem('quorvel-config', JSON.stringify({ state: {
         llmConfig: { provider: 'custom', baseUrl: base, model: 'mock-model' },
         providerConfigs: { custom: { baseUrl: base, model: 'mock-model' } }, fallbacks: [], theme: 'dark' }, version: 0 }));`,
      model.base,
    );
    await app.driver.navigate().refresh();
    await until(app.driver, () => app.driver.executeScript("return document.getElementById('root').childElementCount > 0"), 'no page');
  },
});

test('amounts: the lever, the reels, the custom field, the energy bar and one provider', async () => {
  const { driver } = app;
  await openDialog(driver);
  const providers = await driver.findElements(By.css('.tokens-provider'));
  assert.equal(providers.length, 1);
  assert.equal(await providers[0].getAttribute('data-provider'), 'alipay');
  const [row, button] = [await driver.findElement(By.css('.tokens-providers')).getRect(), await providers[0].getRect()];
  assert.ok(Math.abs(row.width - button.width) < 1, 'the one provider does not span the row');

  const reels = async () => driver.executeScript("return [...document.querySelectorAll('.tokens-reel-digits')].map((e) => e.textContent)");
  const before = await reels();
  await driver.executeScript(`window.__faces = new Set();
    new MutationObserver(() => document.querySelectorAll('.tokens-reel-digits').forEach((e) => window.__faces.add(e.textContent)))
      .observe(document.querySelector('[data-testid="tip-reels"]'), { subtree: true, characterData: true, childList: true });`);
  await driver.findElement(By.css('[data-testid="tip-lever"]')).click();
  await until(driver, async () => (await driver.findElement(By.css('[data-testid="tip-lever"]')).isEnabled()) && (await reels()).every((r) => r !== '888.8'), 'the lever did not stop');
  const rolled = await reels();
  assert.equal(await driver.executeScript('return window.__faces.has("888.8")'), true, 'the reels did not spin');
  assert.equal(new Set(rolled).size, 6);
  assert.notDeepEqual(rolled, before);
  for (const r of rolled) assert.ok(/^\d+(\.\d)?$/.test(r) && Number(r) >= 0.5 && Number(r) <= 199, r);
  assert.equal(await driver.findElement(By.css('[data-testid="tip-amount"]')).getAttribute('value'), '10', 'a pull changed the amount');

  const third = (await driver.findElements(By.css('.tokens-reel')))[2];
  await third.click();
  assert.equal(await third.getAttribute('aria-label'), `选择金额 ${rolled[2]} CNY`);
  assert.match(await third.getAttribute('class'), /tokens-reel-active/);
  assert.equal(await driver.findElement(By.css('[data-testid="tip-amount"]')).getAttribute('value'), rolled[2]);

  const energy = async () => driver.executeScript("return document.querySelector('[data-testid=\"tip-energy\"]').style.width");
  for (const [value, width, valid] of [['200', '100%', true], ['200.01', '0%', false], ['0.01', '3%', true], ['35', '17.5%', true]]) {
    await typeAmount(driver, value);
    assert.equal(await energy(), width, value);
    assert.equal(await driver.findElement(By.css('[data-testid="tip-submit"]')).isEnabled(), valid, value);
    assert.equal(await driver.findElement(By.css('[data-testid="tip-amount"]')).getAttribute('aria-invalid'), String(!valid));
    // Red while the amount is invalid, also with the typing focus in the field.
    const look = await driver.executeScript(
      `const field = document.querySelector('[data-testid="tip-amount"]');
       return [document.activeElement === field, getComputedStyle(field.closest('.tokens-field')).borderTopColor];`,
    );
    assert.deepEqual(look, [true, valid ? 'rgb(95, 232, 255)' : 'rgb(248, 113, 113)'], value);
  }
  await typeAmount(driver, '200.01');
  await until(driver, async () => (await text(driver, '[data-testid="tip-caption"]')) === '等待一个神奇数字', 'no waiting caption');
});

test('captions: fixed at once, bracket at once, then the cleaned model line', async () => {
  const { driver } = app;
  if (!(await dialogOpen(driver))) await openDialog(driver);
  const caption = () => text(driver, '[data-testid="tip-caption"]');

  const asked = model.requests.length;
  await typeAmount(driver, '35');
  await until(driver, async () => (await caption()) === '一杯星巴克大杯星冰乐', 'no fixed caption');
  await sleep(1200);
  assert.equal(model.requests.length, asked, 'a fixed caption asked the model');

  model.gate = latch();
  await typeAmount(driver, '4.99');
  await until(driver, async () => (await caption()) === '一根加料烤肠', 'no bracket caption');
  await until(driver, () => model.requests.some((r) => r.messages.at(-1).content === '金额：4.99 元'), 'the model was not asked');
  assert.equal((await driver.findElements(By.css('[data-testid="tip-caption-loading"]'))).length, 1);
  const request = model.requests.at(-1);
  assert.equal(request.model, 'mock-model');
  assert.deepEqual(request.messages.map((m) => m.role), ['system', 'user']);
  assert.match(request.messages[0].content, /文案高手/);
  model.gate.open();
  model.gate = null;
  await until(driver, async () => (await caption()) === '一碗牛肉面', 'the model line did not replace the bracket caption');
  await until(driver, async () => (await driver.findElements(By.css('[data-testid="tip-caption-loading"]'))).length === 0, 'still loading');
});

test('an order: QR code of its payload, polling until closed, a new order, paid, done', async () => {
  const { driver } = app;
  if (!(await dialogOpen(driver))) await openDialog(driver);
  await typeAmount(driver, '10');
  const creates = pay.creates.length;
  await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
  const qr = await until(driver, () => qrOnPage(driver), 'no QR code');
  const sent = pay.creates.slice(creates);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].body, '{"amount":"10.00","provider":"alipay"}');
  assert.match(sent[0].headers['content-type'], /^application\/json/);
  const first = `ord_${creates + 1}_alipay`;
  assert.deepEqual(qr, { version: qr.version, level: 'M', mask: qr.mask, fills: ['#fff', '#111827'], text: `https://qr.pay.test/o/${first}?amount=10.00` });
  assert.equal(await text(driver, '.tokens-order-amount'), '¥10.00');
  assert.equal(await text(driver, '[data-testid="tip-order-hint"]'), '请使用所选支付应用扫码，订单 10 分钟内有效');

  await until(driver, () => pay.polls.filter((p) => p.id === first).length >= 2, 'no polling');
  const times = pay.polls.filter((p) => p.id === first).map((p) => p.at);
  console.log(`poll gaps (ms): ${times.slice(1).map((t, i) => t - times[i]).join(', ')}`);

  pay.statuses.set(first, 'closed');
  await until(driver, async () => (await text(driver, '[data-testid="tip-order-hint"]')) === '订单已关闭，请重新生成', 'no closed hint');
  const polled = pay.polls.length;
  await sleep(4000);
  assert.equal(pay.polls.length, polled, 'polling went on after the order closed');
  assert.ok(await qrOnPage(driver), 'the QR code went with the closed order');

  await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
  const second = `ord_${creates + 2}_alipay`;
  await until(driver, async () => (await qrOnPage(driver))?.text === `https://qr.pay.test/o/${second}?amount=10.00`, 'no second order');
  pay.statuses.set(second, 'paid');
  await until(driver, async () => (await text(driver, '[data-testid="tip-paid"] p')) === '感谢你的 ¥10.00 支持，这份能量已经收到！', 'no thank-you box');
  assert.equal((await driver.findElements(By.css('[data-testid="tip-qr"]'))).length, 0);
  await driver.findElement(By.xpath("//button[normalize-space()='完成']")).click();
  await until(driver, async () => !(await dialogOpen(driver)), '完成 did not close the dialog');

  await openDialog(driver);
  assert.equal((await driver.findElements(By.css('[data-testid="tip-order"], [data-testid="tip-paid"], [data-testid="tip-error"]'))).length, 0);
  assert.equal(await driver.findElement(By.css('[data-testid="tip-amount"]')).getAttribute('value'), '10');

  // "failed" reads like "closed".
  await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
  const third = `ord_${creates + 3}_alipay`;
  await until(driver, async () => (await qrOnPage(driver))?.text?.includes(third), 'no third order');
  pay.statuses.set(third, 'failed');
  await until(driver, async () => (await text(driver, '[data-testid="tip-order-hint"]')) === '订单已关闭，请重新生成', 'no hint for a failed order');
});

test("the service's errors show in the error line and leave no order", async () => {
  const { driver } = app;
  if (!(await dialogOpen(driver))) await openDialog(driver);
  try {
    pay.mode = 'error';
    await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
    await until(driver, async () => (await text(driver, '[data-testid="tip-error"]')) === '支付服务 HTTP 500 Internal Server Error: 服务维护中', 'no error line');
    assert.equal((await driver.findElements(By.css('[data-testid="tip-order"]'))).length, 0);
    pay.mode = 'garbage';
    await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
    await until(driver, async () => (await text(driver, '[data-testid="tip-error"]'))?.startsWith('无法解析支付服务响应: '), 'no parse error');
    // An amount change clears the line.
    await typeAmount(driver, '12');
    assert.equal((await driver.findElements(By.css('[data-testid="tip-error"]'))).length, 0);
  } finally {
    pay.mode = 'ok';
  }
});

test('an order that arrives after the amount changed or the dialog closed never becomes the order', async () => {
  const { driver } = app;
  if (!(await dialogOpen(driver))) await openDialog(driver);
  for (const change of ['amount', 'close']) {
    await typeAmount(driver, '10');
    pay.hold = latch();
    const answered = pay.answered;
    const creates = pay.creates.length;
    await driver.findElement(By.css('[data-testid="tip-submit"]')).click();
    await until(driver, () => pay.creates.length > creates, 'the order was not requested');
    assert.equal(await driver.findElement(By.css('[data-testid="tip-submit"]')).getAttribute('aria-busy'), 'true');
    if (change === 'amount') await typeAmount(driver, '20');
    else await driver.findElement(By.css('.tokens-close')).click();
    pay.hold.open();
    pay.hold = null;
    await until(driver, () => pay.answered > answered, 'the service did not answer');
    await sleep(1000);
    if (change === 'close') await openDialog(driver);
    assert.equal((await driver.findElements(By.css('[data-testid="tip-order"]'))).length, 0, `an order showed after the ${change}`);
    assert.equal((await driver.findElements(By.css('[data-testid="tip-error"]'))).length, 0);
  }
});
